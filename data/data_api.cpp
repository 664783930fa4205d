/*
 * Puts the data operations on one dispatcher by calling each group's register function with the
 * same service.
 */
#include "data/data_api.h"

#include "data/access/change_log.h"

namespace data {

// Handlers may keep a reference to the service, as those for the farm summary do, so it must
// outlive the dispatcher's use of them. A new group needs its call here; the data safety group is
// absent because it takes a DataSafety instead.
void register_data_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  register_users_api(dispatcher, service);
  register_farms_api(dispatcher, service);
  register_people_api(dispatcher, service);
  // Declared in data/access/change_log.h, not in data_api.h like the others, hence the extra
  // include.
  register_change_log_api(dispatcher, service);
  register_settings_api(dispatcher, service);
  register_invoicing_api(dispatcher, service);
  register_profiles_api(dispatcher, service);
  register_tasks_api(dispatcher, service);
  register_crop_types_api(dispatcher, service);
  register_crop_cycles_api(dispatcher, service);
  register_inventory_api(dispatcher, service);
  register_livestock_api(dispatcher, service);
  register_workers_api(dispatcher, service);
  register_equipment_api(dispatcher, service);
  register_expenses_api(dispatcher, service);
  register_sales_api(dispatcher, service);
  register_crop_records_api(dispatcher, service);
  register_harvest_batches_api(dispatcher, service);
  register_repackaging_api(dispatcher, service);
  register_harvest_processing_api(dispatcher, service);
  register_processing_api(dispatcher, service);
  register_farm_summary_api(dispatcher, service);
  register_harvest_status_api(dispatcher, service);
  register_search_api(dispatcher, service);
  register_import_records_api(dispatcher, service);
  register_recently_deleted_api(dispatcher, service);
  register_alerts_api(dispatcher, service);
  register_reports_api(dispatcher, service);
}

}  // namespace data
