// Registers every data operation on the dispatcher as "plugin:data|<operationName>".
#pragma once

namespace ipc {
class Dispatcher;
}

namespace data {

class DatabaseService;
class DataSafety;

void register_data_api(ipc::Dispatcher& dispatcher, DatabaseService& service);

// One per entity group, each in its <group>_api.cpp.
void register_users_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_farms_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
// Who may use a farm, and in which role.
void register_people_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_settings_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_invoicing_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_profiles_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_tasks_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_crop_types_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_crop_cycles_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_inventory_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_livestock_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_workers_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_equipment_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_expenses_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_sales_api(ipc::Dispatcher& dispatcher, DatabaseService& service);

// Backups, restore, export and import; registered by the host beside the others.
void register_data_safety_api(ipc::Dispatcher& dispatcher, DataSafety& safety);
void register_crop_records_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_harvest_batches_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_repackaging_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_harvest_processing_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
// Processing runs; the dashboard's and the farm details screen's figures.
void register_processing_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
void register_farm_summary_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
// Which harvested cycles still wait to be processed into stock.
void register_harvest_status_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
// The header search and the lot trace.
void register_search_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
// Spreadsheet import: many records of one kind in one transaction.
void register_import_records_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
// "Recently deleted": the list and the restore.
void register_recently_deleted_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
// What needs attention on a farm today.
void register_alerts_api(ipc::Dispatcher& dispatcher, DatabaseService& service);
// A cycle's margin; a farm's profit and loss, input log, sales ledger and harvest lots.
void register_reports_api(ipc::Dispatcher& dispatcher, DatabaseService& service);

}  // namespace data
