#include "schema/list_indexes.h"

namespace schema {

// Leading columns match the query's equality terms, the rest its ORDER BY, so a list comes out
// of the index already sorted and a "newest first" read stops early when the screen needs less.
const char kCreateListIndexesSql[] =
    // getInventoryByFarm, getSalesByFarm, getWorkersByFarm, getEquipmentByFarm,
    // getLivestockByFarm, listCropTypes, list/getCropCyclesByFarm, getRepackagingByFarm
    "CREATE INDEX IF NOT EXISTS idx_inventory_farm_created ON inventory (farm_id, created_at);\n"
    "CREATE INDEX IF NOT EXISTS idx_sales_farm_created ON sales (farm_id, created_at);\n"
    "CREATE INDEX IF NOT EXISTS idx_workers_farm_created ON workers (farm_id, created_at);\n"
    "CREATE INDEX IF NOT EXISTS idx_equipment_farm_created ON equipment (farm_id, created_at);\n"
    "CREATE INDEX IF NOT EXISTS idx_livestocks_farm_created ON livestocks (farm_id, created_at);\n"
    "CREATE INDEX IF NOT EXISTS idx_crop_types_farm_created ON crop_types (farm_id, created_at);\n"
    "CREATE INDEX IF NOT EXISTS idx_crop_cycles_farm_created ON crop_cycles (farm_id, "
    "created_at);\n"
    "CREATE INDEX IF NOT EXISTS idx_repackaging_farm_created ON repackaging (farm_id, "
    "created_at);\n"
    // getExpensesByFarm (by date), getTasksByFarm (by due date)
    "CREATE INDEX IF NOT EXISTS idx_expenses_farm_date ON expenses (farm_id, date);\n"
    "CREATE INDEX IF NOT EXISTS idx_tasks_farm_due ON tasks (farm_id, due_date);\n"
    // getInventoryMovements: an item's whole history, newest first
    "CREATE INDEX IF NOT EXISTS idx_inventory_movements_item_created "
    "ON inventory_movements (inventory_id, created_at);\n"
    // listCropRecords, and the latest growth stage listCropCycles reads for every cycle
    "CREATE INDEX IF NOT EXISTS idx_crop_records_cycle_date "
    "ON crop_records (crop_cycle_id, record_date, created_at);\n"
    "CREATE INDEX IF NOT EXISTS idx_crop_records_cycle_type_date "
    "ON crop_records (crop_cycle_id, record_type, record_date, created_at);\n"
    // getRepackagingByHarvestBatch, batch numbers (batches of a cycle on a day)
    "CREATE INDEX IF NOT EXISTS idx_repackaging_batch_created "
    "ON repackaging (harvest_batch_id, created_at);\n"
    "CREATE INDEX IF NOT EXISTS idx_harvest_batches_cycle_date "
    "ON harvest_batches (crop_cycle_id, harvest_date);\n"
    // getCurrentUser: the signed-in account is the one with a token; the index holds only those
    "CREATE INDEX IF NOT EXISTS idx_users_signed_in ON users (token) WHERE token IS NOT NULL;\n"
    // listSalesPage: the sales screen's figures and status counts over a farm's sales, read
    // from the index alone rather than from every sale's full row
    "CREATE INDEX IF NOT EXISTS idx_sales_farm_figures ON sales (farm_id, payment_status, "
    "delivery_status, final_amount, total_value, discount_amount, tax_amount);\n"
    // Reports over a period: a farm's sales by sale date, its field records by record date
    "CREATE INDEX IF NOT EXISTS idx_sales_farm_sale_date ON sales (farm_id, sale_date);\n"
    "CREATE INDEX IF NOT EXISTS idx_crop_records_farm_date ON crop_records (farm_id, "
    "record_date);\n";

}  // namespace schema
