/*
 * Brings an existing database up to a set of expected tables and columns, in one ordered pass that
 * can be repeated at each start. run_runtime_upgrades calls run_steps and turns an exception into
 * a log line. run_steps probes the live schema through table_exists and has_column before each
 * group of schema changes; no version number is stored, so the schema itself is the record of
 * progress. Whole tables go through create_table, which also makes their indexes; later columns go
 * through add_column, singly or as a list. Order matters where a step alters or updates a table
 * that an earlier one may have created.
 */
#include "schema/runtime_upgrades.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/connection.h"
#include "core/log.h"
#include "schema/table_probe.h"

namespace schema {
namespace {

using bridge::Connection;

// --- Probes -------------------------------------------------------------------------------

// DDL runs once per database, so it stays out of the statement cache.
void run(Connection& connection, std::string_view sql) { connection.exec_script(sql); }

// Both texts are pasted into DDL, as SQLite cannot bind names or types as parameters, so they must
// be constants like those in this file. SQLite also limits an added column: no PRIMARY KEY or
// UNIQUE, and NOT NULL only with a default that is not NULL.
struct ColumnDef {
  const char* name;
  const char* definition;  // type and constraints
};

// Adds without probing, so the caller checks first; SQLite rejects a name the table already has.
// For inventory and the first reorder column the text becomes: ALTER TABLE inventory ADD COLUMN
// reorder_point REAL NOT NULL DEFAULT 0.
void add_column(Connection& connection, std::string_view table, const ColumnDef& column) {
  run(connection,
      "ALTER TABLE " + std::string(table) + " ADD COLUMN " + column.name + " " + column.definition);
}

// --- Step 1: farms.farm_type --------------------------------------------------------------

// The double-quoted default is read by SQLite as the text crop.
constexpr char kAddFarmTypeSql[] = R"(ALTER TABLE farms ADD COLUMN farm_type TEXT DEFAULT "crop")";

// --- Step 2: profiles (fallback form, without measurement_unit) ----------------------------

constexpr char kCreateProfilesSql[] = R"(CREATE TABLE IF NOT EXISTS profiles (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL UNIQUE,
  full_name TEXT,
  language_pref TEXT DEFAULT 'en',
  timezone TEXT DEFAULT 'UTC',
  theme TEXT DEFAULT 'system',
  email_notifications BOOLEAN DEFAULT 1,
  push_notifications BOOLEAN DEFAULT 1,
  task_reminders BOOLEAN DEFAULT 1,
  maintenance_alerts BOOLEAN DEFAULT 1,
  low_stock_alerts BOOLEAN DEFAULT 1,
  expense_alerts BOOLEAN DEFAULT 0,
  share_usage_data BOOLEAN DEFAULT 0,
  analytics BOOLEAN DEFAULT 1,
  crash_reports BOOLEAN DEFAULT 1,
  auto_save_interval INTEGER DEFAULT 5,
  cache_size INTEGER DEFAULT 100,
  interface_density TEXT DEFAULT 'comfortable',
  font_size TEXT DEFAULT 'medium',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (user_id) REFERENCES users(id) ON DELETE CASCADE
))";
// A plain string rather than an array: create_table has an overload for tables with a single
// index.
constexpr char kProfilesIndexSql[] =
    "CREATE INDEX IF NOT EXISTS idx_profiles_user_id ON profiles(user_id)";

// --- Step 3: farm_settings ----------------------------------------------------------------

constexpr char kCreateFarmSettingsSql[] = R"(CREATE TABLE IF NOT EXISTS farm_settings (
  id TEXT PRIMARY KEY,
  farm_id TEXT NOT NULL UNIQUE,
  currency TEXT DEFAULT 'GHS',
  measurement_unit TEXT DEFAULT 'metric',
  timezone TEXT DEFAULT 'UTC',
  language TEXT DEFAULT 'en',
  fiscal_year_start TEXT DEFAULT 'january',
  task_reminders BOOLEAN DEFAULT 1,
  weather_alerts BOOLEAN DEFAULT 1,
  inventory_thresholds BOOLEAN DEFAULT 1,
  equipment_maintenance BOOLEAN DEFAULT 1,
  financial_alerts BOOLEAN DEFAULT 1,
  harvest_reminders BOOLEAN DEFAULT 1,
  working_hours_start TEXT DEFAULT '08:00',
  working_hours_end TEXT DEFAULT '17:00',
  break_duration INTEGER DEFAULT 60,
  overtime_rate REAL DEFAULT 1.5,
  budget_categories TEXT DEFAULT 'default',
  tax_rate REAL DEFAULT 0.0,
  payment_terms INTEGER DEFAULT 30,
  planting_schedule TEXT,
  irrigation_mode TEXT,
  feeding_schedule TEXT,
  breeding_program TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  area_unit TEXT,
  FOREIGN KEY (farm_id) REFERENCES farms(id) ON DELETE CASCADE
))";
constexpr char kFarmSettingsIndexSql[] =
    "CREATE INDEX IF NOT EXISTS idx_farm_settings_farm_id ON farm_settings(farm_id)";

// --- Step 4: inventory (fallback form) ----------------------------------------------------

constexpr char kCreateInventorySql[] = R"(CREATE TABLE IF NOT EXISTS inventory (
  id TEXT PRIMARY KEY,
  farm_id TEXT NOT NULL,
  crop_cycle_id TEXT,
  product_name TEXT NOT NULL,
  product_type TEXT NOT NULL CHECK (product_type IN ('raw_material', 'goods_in_process', 'finished_goods', 'supplies', 'equipment')),
  category TEXT,
  quantity REAL NOT NULL DEFAULT 0,
  unit TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'in_stock' CHECK (status IN ('in_stock', 'low_stock', 'out_of_stock', 'expired', 'damaged', 'reserved')),
  quality_grade TEXT,
  packaging_type TEXT,
  unit_cost REAL NOT NULL DEFAULT 0,
  total_value REAL NOT NULL DEFAULT 0,
  location TEXT,
  supplier TEXT,
  purchase_date TEXT,
  expiry_date TEXT,
  batch_lot_number TEXT,
  min_stock_level REAL NOT NULL DEFAULT 0,
  max_stock_level REAL NOT NULL DEFAULT 0,
  reorder_point REAL NOT NULL DEFAULT 0,
  reorder_quantity REAL NOT NULL DEFAULT 0,
  auto_reorder BOOLEAN NOT NULL DEFAULT 0,
  processing_id TEXT,
  sale_id TEXT,
  notes TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (farm_id) REFERENCES farms(id) ON DELETE CASCADE,
  FOREIGN KEY (crop_cycle_id) REFERENCES crop_cycles(id) ON DELETE SET NULL,
  FOREIGN KEY (processing_id) REFERENCES processing(id) ON DELETE SET NULL,
  FOREIGN KEY (sale_id) REFERENCES sales(id) ON DELETE SET NULL
))";
// These run only when create_table has just made the table, so an entry added here does not reach
// a database that already has inventory. Index names are shared by the whole SQLite database: with
// IF NOT EXISTS, reusing a name from another table would create nothing and report no error.
constexpr const char* kInventoryIndexSql[] = {
    "CREATE INDEX IF NOT EXISTS idx_inventory_farm_id ON inventory(farm_id)",
    "CREATE INDEX IF NOT EXISTS idx_inventory_product_type ON inventory(product_type)",
    "CREATE INDEX IF NOT EXISTS idx_inventory_status ON inventory(status)",
    "CREATE INDEX IF NOT EXISTS idx_inventory_category ON inventory(category)",
};

// Carries its own log line because a table may lack these columns separately; the other column
// lists log once for the whole list.
struct LoggedColumn {
  ColumnDef column;
  const char* message;
};

// Also part of kCreateInventorySql, so a new table does not need them added. A changed definition
// has to be changed in both places, or new and upgraded databases would differ.
constexpr LoggedColumn kReorderColumns[] = {
    {{"reorder_point", "REAL NOT NULL DEFAULT 0"},
     "Adding reorder_point column to inventory table"},
    {{"reorder_quantity", "REAL NOT NULL DEFAULT 0"},
     "Adding reorder_quantity column to inventory table"},
    {{"auto_reorder", "BOOLEAN NOT NULL DEFAULT 0"},
     "Adding auto_reorder column to inventory table"},
};

// --- Step 5: processing (fallback form) ---------------------------------------------------

constexpr char kCreateProcessingSql[] = R"(CREATE TABLE IF NOT EXISTS processing (
  id TEXT PRIMARY KEY,
  crop_cycle_id TEXT NOT NULL,
  farm_id TEXT NOT NULL,
  quantity REAL NOT NULL,
  processing_type TEXT NOT NULL,
  processing_method TEXT NOT NULL,
  expected_output_quantity REAL,
  actual_output_quantity REAL,
  output_unit TEXT NOT NULL,
  processing_start_date TEXT NOT NULL,
  estimated_completion_date TEXT,
  actual_completion_date TEXT,
  processing_location TEXT NOT NULL,
  processor_name TEXT,
  processing_cost REAL NOT NULL DEFAULT 0,
  currency TEXT NOT NULL DEFAULT 'USD',
  quality_requirements TEXT,
  status TEXT NOT NULL DEFAULT 'in_progress' CHECK (status IN ('in_progress', 'completed', 'failed', 'cancelled')),
  yield_percentage REAL,
  waste_quantity REAL NOT NULL DEFAULT 0,
  waste_reason TEXT,
  notes TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (crop_cycle_id) REFERENCES crop_cycles(id) ON DELETE CASCADE,
  FOREIGN KEY (farm_id) REFERENCES farms(id) ON DELETE CASCADE
))";
// farm_id and crop_cycle_id are foreign keys with ON DELETE CASCADE. With foreign keys enforced,
// deleting a farm or cycle makes SQLite look up the child rows by these columns, and without an
// index it would scan the table.
constexpr const char* kProcessingIndexSql[] = {
    "CREATE INDEX IF NOT EXISTS idx_processing_farm_id ON processing(farm_id)",
    "CREATE INDEX IF NOT EXISTS idx_processing_crop_cycle_id ON processing(crop_cycle_id)",
    "CREATE INDEX IF NOT EXISTS idx_processing_status ON processing(status)",
};

// --- Step 6: sales (fallback form) --------------------------------------------------------

constexpr char kCreateSalesSql[] = R"(CREATE TABLE IF NOT EXISTS sales (
  id TEXT PRIMARY KEY,
  crop_cycle_id TEXT NOT NULL,
  farm_id TEXT NOT NULL,
  inventory_id TEXT,
  quantity REAL NOT NULL,
  unit TEXT NOT NULL,
  unit_price REAL NOT NULL,
  currency TEXT NOT NULL DEFAULT 'USD',
  total_value REAL NOT NULL,
  quality_grade TEXT NOT NULL,
  packaging_type TEXT NOT NULL,
  sale_date TEXT NOT NULL,
  delivery_date TEXT,
  customer_name TEXT NOT NULL,
  customer_contact TEXT,
  customer_address TEXT,
  payment_terms TEXT NOT NULL,
  payment_method TEXT,
  payment_status TEXT NOT NULL DEFAULT 'pending' CHECK (payment_status IN ('pending', 'partial', 'paid', 'overdue')),
  delivery_status TEXT NOT NULL DEFAULT 'pending' CHECK (delivery_status IN ('pending', 'in_transit', 'delivered', 'cancelled')),
  status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'confirmed', 'completed', 'cancelled')),
  discount_percentage REAL NOT NULL DEFAULT 0,
  discount_amount REAL NOT NULL DEFAULT 0,
  tax_percentage REAL NOT NULL DEFAULT 0,
  tax_amount REAL NOT NULL DEFAULT 0,
  final_amount REAL,
  commission_percentage REAL NOT NULL DEFAULT 0,
  commission_amount REAL NOT NULL DEFAULT 0,
  net_amount REAL,
  invoice_number TEXT,
  receipt_number TEXT,
  notes TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (crop_cycle_id) REFERENCES crop_cycles(id) ON DELETE CASCADE,
  FOREIGN KEY (farm_id) REFERENCES farms(id) ON DELETE CASCADE,
  FOREIGN KEY (inventory_id) REFERENCES inventory(id) ON DELETE SET NULL
))";
// due_date and customer_id are absent from the table above and so from this list;
// apply_invoicing_upgrade adds both columns and their indexes.
constexpr const char* kSalesIndexSql[] = {
    "CREATE INDEX IF NOT EXISTS idx_sales_farm_id ON sales(farm_id)",
    "CREATE INDEX IF NOT EXISTS idx_sales_crop_cycle_id ON sales(crop_cycle_id)",
    "CREATE INDEX IF NOT EXISTS idx_sales_status ON sales(status)",
    "CREATE INDEX IF NOT EXISTS idx_sales_customer_name ON sales(customer_name)",
};

// --- Step 7: inventory_movements (fallback form) ------------------------------------------

constexpr char kCreateMovementsSql[] = R"(CREATE TABLE IF NOT EXISTS inventory_movements (
  id TEXT PRIMARY KEY,
  inventory_id TEXT NOT NULL,
  farm_id TEXT NOT NULL,
  movement_type TEXT NOT NULL CHECK (movement_type IN ('in', 'out', 'transfer', 'adjustment', 'waste', 'expired')),
  quantity_change REAL NOT NULL,
  previous_quantity REAL NOT NULL,
  new_quantity REAL NOT NULL,
  reference_type TEXT,
  reference_id TEXT,
  reason TEXT NOT NULL,
  cost_per_unit REAL,
  total_cost REAL,
  location_from TEXT,
  location_to TEXT,
  batch_lot_number TEXT,
  expiry_date TEXT,
  quality_grade TEXT,
  notes TEXT,
  movement_date TEXT NOT NULL,
  recorded_by TEXT,
  created_at TEXT NOT NULL,
  FOREIGN KEY (inventory_id) REFERENCES inventory(id) ON DELETE CASCADE,
  FOREIGN KEY (farm_id) REFERENCES farms(id) ON DELETE CASCADE
))";
constexpr const char* kMovementsIndexSql[] = {
    "CREATE INDEX IF NOT EXISTS idx_inventory_movements_inventory_id ON "
    "inventory_movements(inventory_id)",
    "CREATE INDEX IF NOT EXISTS idx_inventory_movements_farm_id ON inventory_movements(farm_id)",
    "CREATE INDEX IF NOT EXISTS idx_inventory_movements_type ON inventory_movements(movement_type)",
    "CREATE INDEX IF NOT EXISTS idx_inventory_movements_date ON inventory_movements(movement_date)",
};

// --- Step 8: inventory repackaging columns ------------------------------------------------

constexpr ColumnDef kInventoryRepackagingColumns[] = {
    {"is_repackaged", "BOOLEAN NOT NULL DEFAULT 0"},
    {"original_harvest_quantity", "REAL"},
    {"original_harvest_unit", "TEXT"},
    {"package_size", "REAL"},
    {"package_unit", "TEXT"},
    {"packages_per_original_unit", "REAL"},
    {"repackaging_date", "TEXT"},
    {"repackaging_notes", "TEXT"},
    {"harvest_batch_id", "TEXT"},
    {"classification", "TEXT"},
    {"sales_channels", "TEXT"},
    {"aging_days", "INTEGER DEFAULT 0"},
    {"shelf_life_days", "INTEGER"},
};

// --- Step 9: repackaging ------------------------------------------------------------------

constexpr char kCreateRepackagingSql[] = R"(CREATE TABLE IF NOT EXISTS repackaging (
  id TEXT PRIMARY KEY,
  harvest_batch_id TEXT NOT NULL,
  farm_id TEXT NOT NULL,
  original_quantity REAL NOT NULL,
  original_unit TEXT NOT NULL,
  package_size REAL NOT NULL,
  package_unit TEXT NOT NULL,
  total_packages INTEGER NOT NULL,
  packages_per_original_unit REAL NOT NULL,
  packaging_type TEXT NOT NULL,
  packaging_material TEXT,
  packaging_cost_per_unit REAL DEFAULT 0,
  total_packaging_cost REAL DEFAULT 0,
  labor_hours REAL DEFAULT 0,
  labor_cost REAL DEFAULT 0,
  repackaging_location TEXT,
  quality_control_notes TEXT,
  waste_quantity REAL DEFAULT 0,
  waste_percentage REAL DEFAULT 0,
  repackaging_date TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (harvest_batch_id) REFERENCES harvest_batches(id) ON DELETE CASCADE,
  FOREIGN KEY (farm_id) REFERENCES farms(id) ON DELETE CASCADE
))";
// harvest_batch_id points to harvest_batches, a table no step here creates. SQLite accepts the
// CREATE TABLE without it and needs the parent only when rows change with foreign keys enforced.
constexpr const char* kRepackagingIndexSql[] = {
    "CREATE INDEX IF NOT EXISTS idx_repackaging_harvest_batch_id ON repackaging(harvest_batch_id)",
    "CREATE INDEX IF NOT EXISTS idx_repackaging_farm_id ON repackaging(farm_id)",
    "CREATE INDEX IF NOT EXISTS idx_repackaging_date ON repackaging(repackaging_date)",
    "CREATE INDEX IF NOT EXISTS idx_repackaging_packaging_type ON repackaging(packaging_type)",
};

// --- Steps 10 and 11: movement and sale unit columns --------------------------------------

constexpr ColumnDef kMovementUnitColumns[] = {
    {"original_unit_quantity", "REAL"},
    {"package_quantity", "REAL"},
    {"movement_unit_type",
     "TEXT CHECK (movement_unit_type IN ('original', 'package', 'mixed')) DEFAULT 'original'"},
};

// SQLite gives rows already in the table an added column's DEFAULT, or NULL without one, so older
// sales read 'original' and 1 here, with both quantities NULL. Unlike a movement, a sale cannot be
// 'mixed'.
constexpr ColumnDef kSaleUnitColumns[] = {
    {"sale_unit_type", "TEXT CHECK (sale_unit_type IN ('original', 'package')) DEFAULT 'original'"},
    {"original_unit_quantity", "REAL"},
    {"package_quantity", "REAL"},
    {"fractional_allowed", "BOOLEAN DEFAULT 1"},
};

// --- Step 12: back-fill -------------------------------------------------------------------

constexpr const char* kBackfillSql[] = {
    "UPDATE inventory SET is_repackaged = 0, original_harvest_quantity = quantity, "
    "original_harvest_unit = unit, aging_days = 0 WHERE is_repackaged IS NULL",
    "UPDATE inventory_movements SET original_unit_quantity = quantity_change, "
    "movement_unit_type = 'original' WHERE movement_unit_type IS NULL",
    "UPDATE sales SET sale_unit_type = 'original', original_unit_quantity = quantity, "
    "fractional_allowed = 1 WHERE sale_unit_type IS NULL",
};

// --- Steps 13 to 16: workers, equipment, expenses, tasks ----------------------------------

constexpr char kCreateWorkersSql[] = R"(CREATE TABLE IF NOT EXISTS workers (
  id TEXT PRIMARY KEY,
  farm_id TEXT NOT NULL,
  name TEXT NOT NULL,
  email TEXT,
  phone TEXT,
  role TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'active',
  join_date TEXT NOT NULL,
  location TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (farm_id) REFERENCES farms(id) ON DELETE CASCADE
))";
constexpr char kWorkersIndexSql[] =
    "CREATE INDEX IF NOT EXISTS idx_workers_farm_id ON workers(farm_id)";

// Unlike the status columns of sales and inventory, status and condition carry no CHECK, so the
// database accepts other words too. An insert that leaves them out gets 'operational' and 'good'.
constexpr char kCreateEquipmentSql[] = R"(CREATE TABLE IF NOT EXISTS equipment (
  id TEXT PRIMARY KEY,
  farm_id TEXT NOT NULL,
  name TEXT NOT NULL,
  type TEXT NOT NULL,
  model TEXT,
  manufacturer TEXT,
  serial_number TEXT,
  status TEXT NOT NULL DEFAULT 'operational',
  condition TEXT NOT NULL DEFAULT 'good',
  location TEXT,
  purchase_date TEXT,
  purchase_price REAL,
  current_value REAL,
  last_maintenance TEXT,
  next_maintenance TEXT,
  hours_used REAL DEFAULT 0,
  fuel_type TEXT,
  operator TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (farm_id) REFERENCES farms(id) ON DELETE CASCADE
))";
constexpr char kEquipmentIndexSql[] =
    "CREATE INDEX IF NOT EXISTS idx_equipment_farm_id ON equipment(farm_id)";

// The links to a crop cycle or an animal are not here: add_cost_links adds those columns and needs
// this table to exist.
constexpr char kCreateExpensesSql[] = R"(CREATE TABLE IF NOT EXISTS expenses (
  id TEXT PRIMARY KEY,
  farm_id TEXT NOT NULL,
  description TEXT NOT NULL,
  category TEXT NOT NULL,
  amount REAL NOT NULL,
  date TEXT NOT NULL,
  vendor TEXT,
  payment_method TEXT,
  status TEXT NOT NULL DEFAULT 'paid',
  receipt BOOLEAN NOT NULL DEFAULT 0,
  tags TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (farm_id) REFERENCES farms(id) ON DELETE CASCADE
))";
constexpr char kExpensesIndexSql[] =
    "CREATE INDEX IF NOT EXISTS idx_expenses_farm_id ON expenses(farm_id)";

// created_date and created_at are both NOT NULL without a default, so an insert must supply both.
// assigned_to has no foreign key, so nothing in this definition ties it to a row of workers.
constexpr char kCreateTasksSql[] = R"(CREATE TABLE IF NOT EXISTS tasks (
  id TEXT PRIMARY KEY,
  farm_id TEXT NOT NULL,
  title TEXT NOT NULL,
  description TEXT,
  status TEXT NOT NULL DEFAULT 'pending',
  priority TEXT NOT NULL DEFAULT 'medium',
  assigned_to TEXT,
  due_date TEXT,
  created_date TEXT NOT NULL,
  estimated_hours REAL,
  category TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (farm_id) REFERENCES farms(id) ON DELETE CASCADE
))";
constexpr char kTasksIndexSql[] = "CREATE INDEX IF NOT EXISTS idx_tasks_farm_id ON tasks(farm_id)";

// --- Step 17: livestocks extra columns ----------------------------------------------------

constexpr ColumnDef kLivestockColumns[] = {
    {"next_checkup_date", "TEXT"},
    {"breeding_due_date", "TEXT"},
    {"breeding_sire", "TEXT"},
    {"production_daily_average", "REAL DEFAULT 0"},
    {"production_weekly_total", "REAL DEFAULT 0"},
    {"vaccinations", "TEXT"},
};

// --- Driver -------------------------------------------------------------------------------

struct TableStep {
  // The name probed. It must be the table create_sql makes: with a wrong name the probe would keep
  // failing, and the message and statements would be repeated on each run.
  const char* table;
  // Logged only when the table is missing, just before it is made.
  const char* message;
  const char* create_sql;
};

// Does nothing for a table that exists, whatever its columns: a column introduced later needs a
// step of its own, as area_unit has in run_steps. N is deduced from the array, so the whole index
// list runs without a separate count.
template <std::size_t N>
void create_table(Connection& connection, const TableStep& step,
                  const char* const (&index_sql)[N]) {
  if (table_exists(connection, step.table)) return;
  logging::info(step.message);
  // The table comes first, since CREATE INDEX fails without it.
  run(connection, step.create_sql);
  for (const char* sql : index_sql) run(connection, sql);
}

// Chosen when the index argument is a single string, since a char array does not match the
// template's array of pointers. Wrapping it in a one-element array lets the template do the work
// with N = 1.
void create_table(Connection& connection, const TableStep& step, const char* index_sql) {
  const char* const indexes[] = {index_sql};
  create_table(connection, step, indexes);
}

// Probes each column, so a table that already has some gets only the rest: an inventory with
// package_size but no package_unit skips the first and adds the second.
template <std::size_t N>
void add_missing_columns(Connection& connection, std::string_view table,
                         const ColumnDef (&columns)[N]) {
  for (const ColumnDef& column : columns) {
    if (!has_column(connection, table, column.name)) add_column(connection, table, column);
  }
}

// Adds the whole list unprobed, and a column that already exists makes SQLite fail there. Callers
// first test one column of the list and let it stand for all.
template <std::size_t N>
void add_columns(Connection& connection, std::string_view table, const ColumnDef (&columns)[N]) {
  for (const ColumnDef& column : columns) add_column(connection, table, column);
}

// Handles a failed ALTER itself, unlike the other steps. No step here creates livestocks, so the
// ALTER can fail for want of the table; that is logged as an error and run_steps still ends
// normally.
void add_livestock_columns(Connection& connection) {
  // The first entry of kLivestockColumns stands for all six. This probe is outside the try block,
  // so an exception from it reaches run_runtime_upgrades.
  if (has_column(connection, "livestocks", "next_checkup_date")) return;
  logging::info("Adding extra columns to livestocks table");
  try {
    add_columns(connection, "livestocks", kLivestockColumns);
  } catch (const std::exception& e) {
    logging::error(std::string("Failed to alter livestocks table: ") + e.what());
  }
}

// On an up-to-date database the probes find nothing to change and only the back-fill updates are
// sent. An exception that leaves a step skips all later ones. A new step that alters a table
// belongs after the one that creates it.
void run_steps(Connection& connection) {
  // No step creates farms, so on a database without it this first step fails and nothing after it
  // is attempted.
  if (!has_column(connection, "farms", "farm_type")) {
    logging::info("Adding farm_type column to farms table");
    run(connection, kAddFarmTypeSql);
  }

  create_table(connection, {"profiles", "Creating profiles table", kCreateProfilesSql},
               kProfilesIndexSql);
  // A table made here already has area_unit from its CREATE TABLE, so the probe that follows
  // matters only for older tables.
  create_table(connection,
               {"farm_settings", "Creating farm_settings table", kCreateFarmSettingsSql},
               kFarmSettingsIndexSql);
  // Files made before farms chose their area unit; NULL reads as the measurement system's.
  if (!has_column(connection, "farm_settings", "area_unit")) {
    logging::info("Adding area_unit column to farm_settings table");
    add_column(connection, "farm_settings", {"area_unit", "TEXT"});
  }

  // create_table repeats this probe; the outer one is needed for the else branch, which upgrades a
  // table that was already there. The new table's foreign keys name processing and sales before
  // their steps have run, which SQLite permits at creation.
  if (!table_exists(connection, "inventory")) {
    create_table(connection, {"inventory", "Creating inventory table", kCreateInventorySql},
                 kInventoryIndexSql);
  } else {
    // Checked one by one: a table that has reorder_point but not the other two gets two ALTER
    // statements and two log lines.
    for (const LoggedColumn& reorder : kReorderColumns) {
      if (has_column(connection, "inventory", reorder.column.name)) continue;
      logging::info(reorder.message);
      add_column(connection, "inventory", reorder.column);
    }
  }

  create_table(connection, {"processing", "Creating processing table", kCreateProcessingSql},
               kProcessingIndexSql);
  // The CREATE TABLE texts of sales, inventory and inventory_movements leave out the repackaging
  // columns, so new tables get them from the ALTER steps below, just as old ones do.
  create_table(connection, {"sales", "Creating sales table", kCreateSalesSql}, kSalesIndexSql);
  create_table(connection,
               {"inventory_movements", "Creating inventory_movements table", kCreateMovementsSql},
               kMovementsIndexSql);

  // Once is_repackaged exists, the other columns of the list are not probed. A column appended to
  // kInventoryRepackagingColumns later would need its own check to reach databases already
  // upgraded.
  if (!has_column(connection, "inventory", "is_repackaged")) {
    logging::info("Adding repackaging fields to inventory table");
    add_missing_columns(connection, "inventory", kInventoryRepackagingColumns);
  }

  create_table(connection, {"repackaging", "Creating repackaging table", kCreateRepackagingSql},
               kRepackagingIndexSql);

  // original_unit_quantity stands for all three columns. It is probed in inventory_movements
  // itself, as sales has a column of the same name.
  if (!has_column(connection, "inventory_movements", "original_unit_quantity")) {
    logging::info("Adding repackaging fields to inventory_movements table");
    add_columns(connection, "inventory_movements", kMovementUnitColumns);
  }
  if (!has_column(connection, "sales", "sale_unit_type")) {
    logging::info("Adding repackaging fields to sales table");
    add_columns(connection, "sales", kSaleUnitColumns);
  }

  // Has to follow the column steps, as these statements name columns added there and would fail
  // without them. They are sent on each run: each sets the column its WHERE tests for NULL, so a
  // row it has filled is not matched again.
  for (const char* sql : kBackfillSql) connection.execute(sql);

  // The four tables from here on reference only farms, so their order among themselves does not
  // matter.
  create_table(connection, {"workers", "Creating workers table", kCreateWorkersSql},
               kWorkersIndexSql);
  create_table(connection, {"equipment", "Creating equipment table", kCreateEquipmentSql},
               kEquipmentIndexSql);
  create_table(connection, {"expenses", "Creating expenses table", kCreateExpensesSql},
               kExpensesIndexSql);
  create_table(connection, {"tasks", "Creating tasks table", kCreateTasksSql}, kTasksIndexSql);

  add_livestock_columns(connection);
}

}  // namespace

// Returns normally when a step throws: the caller is not told that the schema is incomplete, and
// the log line is the only sign given here.
void run_runtime_upgrades(Connection& connection) {
  // A failing step leaves the earlier ones applied; the next start resumes where this stopped.
  try {
    run_steps(connection);
  } catch (const std::exception& e) {
    // Building the message allocates and logging may throw too. An exception from inside a handler
    // is not caught by the catch (...) beside it, so this needs a try of its own.
    try {
      logging::info(std::string("Migration check failed, table might not exist yet: ") + e.what());
    } catch (...) {
    }
  } catch (...) {
    // Reached for a thrown object not derived from std::exception, which has no what() to report.
    try {
      logging::info("Migration check failed, table might not exist yet: unknown error");
    } catch (...) {
    }
  }
}

}  // namespace schema
