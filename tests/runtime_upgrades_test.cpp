// The unversioned schema upgrades on real files: a freshly migrated database, a second start, a
// hand-built older database that needs the fallback tables, and both failure guards.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/connection.h"
#include "bridge/errors.h"
#include "core/log.h"
#include "data/database_service.h"
#include "schema/migrations.h"
#include "schema/runtime_upgrades.h"
#include "schema/upgrade.h"
#include "schema/upgrade_progress.h"
#include "tests/data_fixture.h"
#include "tests/test_support.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

using testing_support::LogCapture;

std::set<std::string> columns_of(bridge::Connection& db, const std::string& table) {
  std::set<std::string> names;
  for (const auto& row : db.select("PRAGMA table_info(" + table + ")")) names.insert(row["name"]);
  return names;
}

ordered_json column_info(bridge::Connection& db, const std::string& table,
                         const std::string& column) {
  for (const auto& row : db.select("PRAGMA table_info(" + table + ")")) {
    if (row["name"] == column) return row;
  }
  return nullptr;
}

// Counts real tables only; a view or an index of that name does not match.
bool table_exists(bridge::Connection& db, const std::string& table) {
  return !db.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name = $1",
                    json::array({table}))
              .empty();
}

// The fixed order makes two dumps comparable with ==. SQLite keeps the CREATE text up to date when
// a column is added, so comparing sql also catches added columns, not just new tables and indexes.
ordered_json schema_dump(bridge::Connection& db) {
  return db.select("SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
}

// A database after the 20 versioned migrations, before any runtime upgrade.
struct MigratedDb {
  MigratedDb() {
    // The migrations have to be bound before load, which opens the database and applies them.
    bridge.bind_migrations(data::kDatabaseName, schema::versioned_migrations());
    bridge.load(data::kDatabaseName);
  }
  bridge::Lease lease() { return bridge.acquire(data::kDatabaseName); }

  // Declared before the bridge, which takes its path from it. Members are destroyed in reverse
  // order, so the bridge is gone before the directory is.
  testing_support::TempDir dir;
  bridge::Bridge bridge{dir.path()};
};

// Compared as a whole, so both the wording and the order of the steps count. It has no line for
// creating inventory, sales or inventory_movements, because the versioned migrations have already
// made them; the old database test below shows those extra lines.
const std::vector<std::string> kFreshDatabaseLog = {
    "Creating farm_settings table",
    "Adding repackaging fields to inventory table",
    "Creating repackaging table",
    "Adding repackaging fields to inventory_movements table",
    "Adding repackaging fields to sales table",
    "Creating workers table",
    "Creating equipment table",
    "Creating expenses table",
    "Creating tasks table",
    "Adding extra columns to livestocks table",
};

TEST(RuntimeUpgrades, FreshDatabaseGetsEveryRuntimeTableAndColumnInLoggedOrder) {
  MigratedDb db;
  auto lease = db.lease();
  // Starts capturing only after MigratedDb is built, so nothing logged by the versioned migrations
  // mixes with the upgrade's own lines.
  LogCapture log;
  schema::run_runtime_upgrades(*lease);

  EXPECT_EQ(log.texts(), kFreshDatabaseLog);
  for (const auto& line : log.lines()) EXPECT_EQ(line.level, logging::Level::kInfo) << line.text;

  for (const char* table :
       {"farm_settings", "repackaging", "workers", "equipment", "expenses", "tasks"}) {
    EXPECT_TRUE(table_exists(*lease, table)) << table;
  }
  const auto inventory = columns_of(*lease, "inventory");
  for (const char* column :
       {"is_repackaged", "original_harvest_quantity", "original_harvest_unit", "package_size",
        "package_unit", "packages_per_original_unit", "repackaging_date", "repackaging_notes",
        "harvest_batch_id", "classification", "sales_channels", "aging_days", "shelf_life_days"}) {
    EXPECT_TRUE(inventory.count(column)) << column;
  }
  EXPECT_EQ(column_info(*lease, "inventory", "classification")["dflt_value"], "'finished_goods'");
  EXPECT_TRUE(columns_of(*lease, "livestocks").count("vaccinations"));
  EXPECT_TRUE(columns_of(*lease, "sales").count("fractional_allowed"));
  EXPECT_TRUE(columns_of(*lease, "inventory_movements").count("movement_unit_type"));
}

TEST(RuntimeUpgrades, SecondStartLogsNothingAndChangesNothing) {
  MigratedDb db;
  // The lease is a temporary and is given back at the end of the statement, so the next line can
  // take its own.
  schema::run_runtime_upgrades(*db.lease());
  const ordered_json before = schema_dump(*db.lease());

  // A new process on the same file.
  bridge::Bridge second(db.dir.path());
  second.load(data::kDatabaseName);
  {
    LogCapture log;
    schema::run_runtime_upgrades(*second.acquire(data::kDatabaseName));
    EXPECT_TRUE(log.texts().empty());
  }
  EXPECT_EQ(schema_dump(*second.acquire(data::kDatabaseName)), before);
}

TEST(RuntimeUpgrades, BackfillsRowsWrittenWithNullUnitsAndChecksMovementUnitType) {
  MigratedDb db;
  auto lease = db.lease();
  schema::run_runtime_upgrades(*lease);
  testing_support::seed_crop_cycle(*lease);
  // The row is written as the backfill has to find it: sale_unit_type is NULL, fractional_allowed
  // is 0 and original_unit_quantity is left out.
  lease->execute(
      "INSERT INTO sales (id, crop_cycle_id, farm_id, quantity, unit, unit_price, total_value, "
      "quality_grade, packaging_type, sale_date, customer_name, payment_terms, sale_unit_type, "
      "fractional_allowed) VALUES ('s', 'c', 'f', 12, 'kg', 2, 24, 'standard', 'bulk', "
      "'2024-01-01', 'Ama', 'immediate', NULL, 0)");
  lease->execute(
      "INSERT INTO inventory (id, farm_id, product_name, product_type, quantity, unit) "
      "VALUES ('i', 'f', 'Maize', 'finished_goods', 5, 'kg')");
  // The inventory row exists and the amounts agree (5 + 1 = 6), which leaves the
  // movement_unit_type of 'bulk' as the value the table must reject.
  EXPECT_THROW(
      lease->execute("INSERT INTO inventory_movements (id, inventory_id, farm_id, movement_type, "
                     "quantity_change, previous_quantity, new_quantity, reason, movement_date, "
                     "movement_unit_type) VALUES ('m', 'i', 'f', 'in', 1, 5, 6, 'r', '2024-01-01', "
                     "'bulk')"),
      bridge::DatabaseError);

  // The columns exist since the first run, so this run adds none and still repairs the row: the
  // backfill is not tied to adding the columns. The quantity of 12 becomes original_unit_quantity,
  // the NULL unit type becomes "original" and fractional_allowed goes from 0 to 1.
  schema::run_runtime_upgrades(*lease);
  const auto sale = lease->select(
      "SELECT sale_unit_type, original_unit_quantity, fractional_allowed FROM sales WHERE id = "
      "'s'");
  EXPECT_EQ(sale.at(0)["sale_unit_type"], "original");
  EXPECT_EQ(sale.at(0)["original_unit_quantity"], 12);
  EXPECT_EQ(sale.at(0)["fractional_allowed"], 1);
}

// An older file whose farms table predates farm_type and that lacks every later table.
TEST(RuntimeUpgrades, OldDatabaseGetsFallbackTablesAndLogsTheFailedLivestockStep) {
  testing_support::TempDir dir;
  // Opened directly and not through a Bridge, so no versioned migration runs and the upgrade meets
  // the old tables as they are.
  auto db = bridge::Connection::open(dir.path() / "old.db");
  db->exec_script(
      "CREATE TABLE users (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, full_name TEXT NOT "
      "NULL, language_pref TEXT NOT NULL DEFAULT 'en', token TEXT, created_at TEXT NOT NULL, "
      "updated_at TEXT NOT NULL);"
      "CREATE TABLE farms (id TEXT PRIMARY KEY, name TEXT NOT NULL, location TEXT, description "
      "TEXT, owner_id TEXT NOT NULL REFERENCES users(id), created_at TEXT NOT NULL, updated_at "
      "TEXT NOT NULL);");
  LogCapture log;
  schema::run_runtime_upgrades(*db);

  // inventory, processing, sales and inventory_movements come from fallback steps here. Each
  // fallback creates the base table first, and the later "repackaging fields" steps then extend it
  // just as they do on a migrated database.
  const std::vector<std::string> expected = {
      "Adding farm_type column to farms table",
      "Creating profiles table",
      "Creating farm_settings table",
      "Creating inventory table",
      "Creating processing table",
      "Creating sales table",
      "Creating inventory_movements table",
      "Adding repackaging fields to inventory table",
      "Creating repackaging table",
      "Adding repackaging fields to inventory_movements table",
      "Adding repackaging fields to sales table",
      "Creating workers table",
      "Creating equipment table",
      "Creating expenses table",
      "Creating tasks table",
      "Adding extra columns to livestocks table",
      "Failed to alter livestocks table: error returned from database: (code: 1) no such table: "
      "livestocks",
  };
  EXPECT_EQ(log.texts(), expected);
  // The livestock failure is logged as an error and not thrown. It is the last line, so the tables
  // made before it stay.
  EXPECT_EQ(log.lines().back().level, logging::Level::kError);

  // farm_type's double-quoted default is the text crop.
  db->execute(
      "INSERT INTO users (id, email, full_name, created_at, updated_at) "
      "VALUES ('u', 'u@x', 'U', 'now', 'now')");
  // farm_type is left out so that the default fills it. The user goes in first because owner_id
  // refers to users.
  db->execute(
      "INSERT INTO farms (id, name, owner_id, created_at, updated_at) "
      "VALUES ('f', 'F', 'u', 'now', 'now')");
  EXPECT_EQ(db->select("SELECT farm_type FROM farms").at(0)["farm_type"], "crop");

  // The fallback tables are not copies of the migrated ones. This one has no measurement_unit, and
  // below, classification has no default, whereas the migrated inventory defaults it to
  // 'finished_goods'.
  EXPECT_FALSE(columns_of(*db, "profiles").count("measurement_unit"));
  const auto inventory = columns_of(*db, "inventory");
  for (const char* column : {"reorder_point", "reorder_quantity", "auto_reorder", "is_repackaged",
                             "classification", "shelf_life_days"}) {
    EXPECT_TRUE(inventory.count(column)) << column;
  }
  EXPECT_EQ(column_info(*db, "inventory", "unit_cost")["notnull"], 1);
  EXPECT_TRUE(column_info(*db, "inventory", "created_at")["dflt_value"].is_null());
  EXPECT_TRUE(column_info(*db, "inventory", "classification")["dflt_value"].is_null());
  EXPECT_TRUE(column_info(*db, "processing", "quality_requirements")["dflt_value"].is_null());
  EXPECT_EQ(column_info(*db, "sales", "tax_amount")["notnull"], 1);
  std::set<std::string> inventory_parents;
  for (const auto& key : db->select("PRAGMA foreign_key_list(inventory)")) {
    inventory_parents.insert(key["table"]);
  }
  EXPECT_EQ(inventory_parents,
            (std::set<std::string>{"farms", "crop_cycles", "processing", "sales"}));
  EXPECT_TRUE(columns_of(*db, "sales").count("sale_unit_type"));
  EXPECT_TRUE(table_exists(*db, "tasks"));
}

// Settings rows from before the farm's area unit keep their values and gain the column empty.
TEST(RuntimeUpgrades, OldFarmSettingsGainTheAreaUnitColumn) {
  testing_support::TempDir dir;
  auto db = bridge::Connection::open(dir.path() / "old.db");
  // farms already has farm_type, so the first step has nothing to add and cannot end the upgrade
  // early.
  db->exec_script(
      "CREATE TABLE farms (id TEXT PRIMARY KEY, farm_type TEXT);"
      "CREATE TABLE farm_settings (id TEXT PRIMARY KEY, farm_id TEXT, currency TEXT);"
      "INSERT INTO farm_settings VALUES ('s', 'f', 'KES');");
  LogCapture log;
  schema::run_runtime_upgrades(*db);
  // Only this line is counted, because the same run also logs the creation of the other tables
  // this small file lacks.
  EXPECT_EQ(log.count("Adding area_unit column to farm_settings table"), 1u);
  const auto rows = db->select("SELECT currency, area_unit FROM farm_settings");
  EXPECT_EQ(rows.at(0)["currency"], "KES");
  // The upgrade fills in no unit for old rows; readers have to cope with NULL.
  EXPECT_TRUE(rows.at(0)["area_unit"].is_null());
}

// An inventory table from before the reorder fields, with one version-20 column already there,
// and a livestock table that has next_checkup_date but not the other extra columns.
TEST(RuntimeUpgrades, AddsOnlyMissingInventoryColumnsAndLeavesPartialLivestockAlone) {
  testing_support::TempDir dir;
  auto db = bridge::Connection::open(dir.path() / "old.db");
  // Each table is partly upgraded on purpose. inventory has classification but no reorder fields,
  // and livestocks has next_checkup_date, the column whose presence makes the upgrade skip the
  // whole livestock step.
  db->exec_script(
      "CREATE TABLE farms (id TEXT PRIMARY KEY, farm_type TEXT);"
      "CREATE TABLE inventory (id TEXT PRIMARY KEY, farm_id TEXT, quantity REAL, unit TEXT, "
      "classification TEXT DEFAULT 'finished_goods');"
      "CREATE TABLE livestocks (id TEXT PRIMARY KEY, next_checkup_date TEXT);");
  LogCapture log;
  schema::run_runtime_upgrades(*db);

  const auto texts = log.texts();
  const std::vector<std::string> head(texts.begin(), texts.begin() + 6);
  // The reorder fields are checked one by one and each gets its own log line, unlike the
  // repackaging fields, which share one line for the whole group.
  EXPECT_EQ(head,
            (std::vector<std::string>{"Creating profiles table", "Creating farm_settings table",
                                      "Adding reorder_point column to inventory table",
                                      "Adding reorder_quantity column to inventory table",
                                      "Adding auto_reorder column to inventory table",
                                      "Creating processing table"}));
  // On other databases the livestock line follows this one. Its absence shows that the step was
  // skipped and did not merely fail.
  EXPECT_EQ(texts.back(), "Creating tasks table");
  const auto inventory = columns_of(*db, "inventory");
  EXPECT_TRUE(inventory.count("auto_reorder"));
  EXPECT_TRUE(inventory.count("shelf_life_days"));
  // The column that was already there keeps its own definition, default included.
  EXPECT_EQ(column_info(*db, "inventory", "classification")["dflt_value"], "'finished_goods'");
  EXPECT_EQ(columns_of(*db, "livestocks"), (std::set<std::string>{"id", "next_checkup_date"}));
}

TEST(RuntimeUpgrades, FirstFailingStepEndsTheUpgradeWithoutThrowing) {
  testing_support::TempDir dir;
  auto db = bridge::Connection::open(dir.path() / "empty.db");
  LogCapture log;
  EXPECT_NO_THROW(schema::run_runtime_upgrades(*db));
  // The intention is logged before the statement runs, so the failed step leaves two lines. The
  // message is at info level, since a file without a farms table is treated as not set up yet,
  // while a livestock failure is logged as an error.
  EXPECT_EQ(log.texts(), (std::vector<std::string>{
                             "Adding farm_type column to farms table",
                             "Migration check failed, table might not exist yet: error returned "
                             "from database: (code: 1) no such table: farms"}));
  EXPECT_EQ(log.lines().back().level, logging::Level::kInfo);
  // profiles is the next step after farms, so its absence shows that the upgrade stopped at the
  // first failure.
  EXPECT_FALSE(table_exists(*db, "profiles"));
  // The connection stays usable.
  EXPECT_NO_THROW(db->select("SELECT 1"));
}

TEST(RuntimeUpgrades, LivestockColumnFailureKeepsTheColumnsAddedBeforeIt) {
  MigratedDb db;
  auto lease = db.lease();
  // Puts a column from the middle of the livestock list in place beforehand. next_checkup_date is
  // still missing, so the step is not skipped and runs until it meets the duplicate.
  lease->exec_script("ALTER TABLE livestocks ADD COLUMN breeding_sire TEXT");
  LogCapture log;
  schema::run_runtime_upgrades(*lease);

  const auto lines = log.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().level, logging::Level::kError);
  EXPECT_EQ(lines.back().text,
            "Failed to alter livestocks table: error returned from database: (code: 1) duplicate "
            "column name: breeding_sire");
  // The columns are added one at a time and not undone together: the two before breeding_sire
  // remain, while those after it were never reached.
  const auto livestock = columns_of(*lease, "livestocks");
  EXPECT_TRUE(livestock.count("next_checkup_date"));
  EXPECT_TRUE(livestock.count("breeding_due_date"));
  EXPECT_FALSE(livestock.count("production_daily_average"));
  EXPECT_FALSE(livestock.count("vaccinations"));
  // The tasks step runs before the livestock step, so the failure does not touch it.
  EXPECT_TRUE(table_exists(*lease, "tasks"));
}

// A file whose sales table still requires a crop cycle, with rows in it: the first schema step.
TEST(RuntimeUpgrades, RebuildsSalesOnceSoACropCycleIsOptionalKeepingRowsIndexesAndLinks) {
  MigratedDb db;
  auto lease = db.lease();
  testing_support::seed_crop_cycle(*lease);
  lease->execute(
      "INSERT INTO inventory (id, farm_id, product_name, product_type, quantity, unit) "
      "VALUES ('i', 'f', 'Yam', 'finished_goods', 5, 'kg')");
  // The ids are inserted out of order so that rowid order (s2, s1, s3) differs from id order. A
  // rebuild that copied the rows sorted by id would then show up in the comparison. The amounts
  // are fractions, 0.2 less 5 percent being 0.19, so a change in stored precision would show as
  // well.
  for (const char* id : {"s2", "s1", "s3"}) {
    lease->execute(
        "INSERT INTO sales (id, crop_cycle_id, farm_id, inventory_id, quantity, unit, unit_price, "
        "total_value, quality_grade, packaging_type, sale_date, customer_name, payment_terms, "
        "payment_status, discount_percentage, final_amount, notes) VALUES ($1, 'c', 'f', 'i', 2, "
        "'kg', 0.1, 0.2, 'standard', 'bulk', '2024-01-01', 'Ama', 'net_7', 'paid', 5, 0.19, $1)",
        json::array({id}));
  }
  // SELECT * leaves out the implicit rowid, so it is named separately; the rebuild has to keep it
  // too.
  const char* kRowsSql = "SELECT rowid, * FROM sales ORDER BY rowid";
  // Indexes that SQLite makes by itself for PRIMARY KEY and UNIQUE have no sql and are left out.
  // Only those made by CREATE INDEX can be lost when the table is replaced.
  const char* kIndexesSql =
      "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'sales' "
      "AND sql IS NOT NULL ORDER BY name";
  const ordered_json rows = lease->select(kRowsSql);
  const ordered_json indexes = lease->select(kIndexesSql);
  const ordered_json links = lease->select("PRAGMA foreign_key_list(sales)");
  ordered_json columns = lease->select("PRAGMA table_info(sales)");
  // Confirms the starting point; if the column were already optional, the rest would not exercise
  // the rebuild.
  ASSERT_EQ(column_info(*lease, "sales", "crop_cycle_id")["notnull"], 1);

  LogCapture log;
  schema::UpgradeProgress progress;
  schema::upgrade_schema(*lease, progress);
  std::vector<std::string> upgrade_lines;
  // upgrade_schema also logs its numbered steps. With those lines removed, what remains must be
  // the same list that a plain runtime upgrade logs on a fresh database.
  for (const std::string& text : log.texts()) {
    if (!text.starts_with("applied schema step")) upgrade_lines.push_back(text);
  }
  EXPECT_EQ(upgrade_lines, kFreshDatabaseLog);

  EXPECT_EQ(column_info(*lease, "sales", "crop_cycle_id")["notnull"], 0);
  // Turns the old column list into the expected one by changing a single flag, so any other
  // difference in type, default, position or key fails the comparison.
  for (auto& column : columns) {
    if (column["name"] == "crop_cycle_id") column["notnull"] = 0;
  }
  ordered_json after_columns = lease->select("PRAGMA table_info(sales)");
  // New columns are appended after the old ones, so cutting the list to the old length leaves
  // exactly the part to compare.
  after_columns.erase(after_columns.begin() + static_cast<std::ptrdiff_t>(columns.size()),
                      after_columns.end());  // the unit columns added by the same upgrade
  EXPECT_EQ(after_columns, columns);
  // The list, alert and invoicing indexes the later steps add (schema/list_indexes.cpp,
  // schema/alerts_upgrade.cpp, schema/invoicing_upgrade.cpp) are the only new ones.
  const std::set<std::string> added = {
      "idx_sales_farm_created",      "idx_sales_farm_figures",  "idx_sales_customer_id",
      "idx_sales_farm_balance",      "idx_sales_farm_due_date", "idx_sales_farm_invoice_number",
      "idx_sales_farm_payment_date", "idx_sales_farm_sale_date"};
  ordered_json after_indexes = ordered_json::array();
  // Only the names listed above are dropped. Any other new index stays in the list and fails the
  // comparison, as does an old one that is missing or altered.
  for (const auto& index : lease->select(kIndexesSql)) {
    if (!added.contains(index["name"].get<std::string>())) after_indexes.push_back(index);
  }
  EXPECT_EQ(after_indexes, indexes);
  // Guards against a query that matches nothing, since two empty lists would compare equal.
  EXPECT_EQ(indexes.size(), 8u);
  ordered_json after_links = lease->select("PRAGMA foreign_key_list(sales)");
  after_links.erase(after_links.begin() + static_cast<std::ptrdiff_t>(links.size()),
                    after_links.end());  // the customer link added by the invoicing upgrade
  EXPECT_EQ(after_links, links);
  const ordered_json after_rows = lease->select(kRowsSql);
  ASSERT_EQ(after_rows.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Walks the columns of the row as it was before, so columns added by the upgrade are not
    // compared, while rowid and every old column but invoice_number are.
    for (const auto& [column, value] : rows[i].items()) {
      // The invoicing upgrade numbers the sales; nothing else changes.
      if (column == "invoice_number") continue;
      EXPECT_EQ(after_rows[i][column], value) << column;
    }
    EXPECT_TRUE(after_rows[i]["invoice_number"].is_string());
  }
  EXPECT_TRUE(lease->select("PRAGMA foreign_key_check").empty());
  // SQLite table rebuilds are commonly done with foreign key enforcement off. It has to be on
  // again for this connection, or the deletes below would neither clear nor cascade.
  EXPECT_EQ(lease->select("PRAGMA foreign_keys").at(0)["foreign_keys"], 1);

  // Links and checks still hold on the rebuilt table.
  lease->execute(
      "INSERT INTO sales (id, crop_cycle_id, farm_id, quantity, unit, unit_price, total_value, "
      "quality_grade, packaging_type, sale_date, customer_name, payment_terms) VALUES ('free', "
      "NULL, 'f', 1, 'kg', 1, 1, 'standard', 'bulk', '2024-01-01', 'Kofi', 'immediate')");
  EXPECT_THROW(lease->execute("UPDATE sales SET payment_status = 'settled' WHERE id = 'free'"),
               bridge::DatabaseError);
  // The cycle may now be NULL, but a value that is given must still name an existing cycle.
  EXPECT_THROW(lease->execute("UPDATE sales SET crop_cycle_id = 'nope' WHERE id = 'free'"),
               bridge::DatabaseError);
  // Deleting the stock item keeps the sale and sets its inventory_id to NULL.
  lease->execute("DELETE FROM inventory WHERE id = 'i'");
  EXPECT_TRUE(lease->select("SELECT inventory_id FROM sales WHERE id = 's1'")
                  .at(0)["inventory_id"]
                  .is_null());
  // Deleting the cycle takes its sales with it: s1, s2 and s3 go, and only "free", which has no
  // cycle, remains.
  lease->execute("DELETE FROM crop_cycles WHERE id = 'c'");
  EXPECT_EQ(lease->select("SELECT id FROM sales"), ordered_json::parse(R"([{"id":"free"}])"));

  // A second start finds nothing to do.
  const ordered_json schema = schema_dump(*lease);
  LogCapture second;
  // Here the log is compared without the filter used above, so not even an "applied schema step"
  // line may appear.
  schema::upgrade_schema(*lease, progress);
  EXPECT_TRUE(second.texts().empty());
  EXPECT_EQ(schema_dump(*lease), schema);
}

}  // namespace
