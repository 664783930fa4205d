// The schema the 20 versioned migrations leave behind, checked through the real bridge on a real
// file: table shapes, indexes, constraints, cascades, defaults and the data back-fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "schema/migrations.h"
#include "tests/test_support.h"

namespace {

using nlohmann::json;

// Binding, loading and the later statements all pass this one name, so it has to stay the same
// string in each of them; a different spelling in one call would address another database than the
// one whose migrations were bound.
constexpr char kDb[] = "sqlite:acrewise.db";

// Copies the first count migrations in list order, which lets a test build a file at an earlier
// stage: first_migrations(16) holds the elements at index 0 to 15. count must not exceed the size
// of the list, because the iterator arithmetic is not checked and going past the end is undefined
// behaviour. The cast is there because iterator offsets are signed while count is not.
std::vector<bridge::Migration> first_migrations(std::size_t count) {
  const auto& all = schema::versioned_migrations();
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count)};
}

// Opens the database in dir with the given migrations bound. Called a second time on the same
// folder with a longer list, it opens the file the first call left and brings it forward, which is
// how the upgrade tests work. The bridge returned must be destroyed before the folder is removed,
// since its database file lies there.
std::unique_ptr<bridge::Bridge> load_with(const std::filesystem::path& dir,
                                          std::vector<bridge::Migration> migrations) {
  auto db = std::make_unique<bridge::Bridge>(dir);
  // The list is bound before the load because loading is the point at which the migrations are
  // applied; by the time load_with returns, the schema is ready to be queried.
  db->bind_migrations(kDb, std::move(migrations));
  db->load(kDb);
  return db;
}

// A user who owns farm f1 with one row in every table that hangs off a farm.
constexpr const char* kSeedStatements[] = {
    "INSERT INTO users (id, email, full_name, created_at, updated_at) "
    "VALUES ('u1', 'ama@example.com', 'Ama', '2024-01-01T00:00:00.000Z', "
    "'2024-01-01T00:00:00.000Z')",
    "INSERT INTO farms (id, name, owner_id, created_at, updated_at) "
    "VALUES ('f1', 'North', 'u1', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
    "INSERT INTO farm_permissions (id, farm_id, user_id, permission_type, granted_at) "
    "VALUES ('p1', 'f1', 'u1', 'OWNER', '2024-01-01T00:00:00.000Z')",
    "INSERT INTO crops (id, farm_id, name) VALUES ('legacy1', 'f1', 'Maize')",
    "INSERT INTO livestocks (id, farm_id, type, acquisition_date) "
    "VALUES ('a1', 'f1', 'goats', '2024-01-02')",
    "INSERT INTO crop_types (id, farm_id, name, created_at, updated_at) "
    "VALUES ('ct1', 'f1', 'Maize', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
    "INSERT INTO crop_cycles (id, farm_id, crop_type_id, created_at, updated_at) "
    "VALUES ('c1', 'f1', 'ct1', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
    "INSERT INTO crop_records (id, crop_cycle_id, farm_id, record_type, record_date, data, "
    "created_at, updated_at) VALUES ('r1', 'c1', 'f1', 'weather', '2024-02-01', '{}', "
    "'2024-02-01T00:00:00.000Z', '2024-02-01T00:00:00.000Z')",
    "INSERT INTO harvests (id, crop_cycle_id, farm_id, harvest_date, yield_unit, created_at, "
    "updated_at) VALUES ('h1', 'c1', 'f1', '2024-05-01', 'tons', '2024-05-01T00:00:00.000Z', "
    "'2024-05-01T00:00:00.000Z')",
    "INSERT INTO harvest_batches (id, crop_cycle_id, batch_number, harvest_date, quantity, unit, "
    "created_at, updated_at) VALUES ('b1', 'c1', 'HB-1', '2024-05-01', 10, 'kg', "
    "'2024-05-01T00:00:00.000Z', '2024-05-01T00:00:00.000Z')",
    "INSERT INTO inventory (id, farm_id, crop_cycle_id, product_name, product_type, unit) "
    "VALUES ('i1', 'f1', 'c1', 'Maize grain', 'finished_goods', 'kg')",
    "INSERT INTO inventory_movements (id, inventory_id, farm_id, movement_type, quantity_change, "
    "previous_quantity, new_quantity, reason, movement_date) "
    "VALUES ('m1', 'i1', 'f1', 'in', 10, 0, 10, 'Harvest', '2024-05-01')",
    "INSERT INTO processing (id, crop_cycle_id, farm_id, quantity, processing_type, "
    "processing_method, output_unit, processing_start_date, processing_location) "
    "VALUES ('pr1', 'c1', 'f1', 10, 'drying', 'manual', 'kg', '2024-05-02', 'on_farm')",
    "INSERT INTO sales (id, crop_cycle_id, farm_id, inventory_id, quantity, unit, unit_price, "
    "total_value, quality_grade, packaging_type, sale_date, customer_name, payment_terms) "
    "VALUES ('s1', 'c1', 'f1', 'i1', 2, 'kg', 3, 6, 'standard', 'bags', '2024-05-03', 'Kofi', "
    "'immediate')",
};

// Tables that lose their seeded row when farm f1 goes.
constexpr const char* kFarmChildTables[] = {
    "crops",           "livestocks", "crop_types", "crop_cycles", "crop_records",        "harvests",
    "harvest_batches", "inventory",  "processing", "sales",       "inventory_movements",
};

// GoogleTest constructs a new fixture object for each TEST_F, so each test gets its own temporary
// folder and a newly migrated database. Rows written or deleted by one test can't be seen by
// another, and the tests may run in any order.
class SchemaTest : public ::testing::Test {
 protected:
  SchemaTest() : bridge_(load_with(dir_.path(), schema::versioned_migrations())) {}

  // Returns a JSON array with one object per row, keyed by column name or alias. That is why
  // queries on expressions give them an alias, such as COUNT(*) AS n, and why callers index with
  // [0] first. The values fill $1, $2 and so on in order; the default is an empty array for
  // statements without parameters.
  json select(const std::string& sql, const json& values = json::array()) {
    return bridge_->select(kDb, sql, values);
  }
  void execute(const std::string& sql, const json& values = json::array()) {
    bridge_->execute(kDb, sql, values);
  }
  // The table name is joined into the SQL text because SQLite binds values, not identifiers.
  // Callers pass fixed table names from this file. COUNT(*) gives one row even for an empty table,
  // so indexing [0] is valid there too.
  std::int64_t count(const std::string& table) {
    return select("SELECT COUNT(*) AS n FROM " + table)[0]["n"].get<std::int64_t>();
  }
  // Runs the statements in array order, and that order matters: foreign keys are enforced, so u1
  // must exist before farm f1, f1 and ct1 before cycle c1, and item i1 before its movement and its
  // sale. The ids are fixed, so a second call in the same test would hit the primary keys. No
  // profile is inserted; tests that need one add it themselves.
  void seed() {
    for (const char* statement : kSeedStatements) execute(statement);
  }
  // The database's message for a statement that must fail, or "" when it succeeded.
  std::string failure_of(const std::string& sql, const json& values = json::array()) {
    // Turns the exception from execute into a string the test can search. Callers look for a part
    // of the message, such as "CHECK constraint failed", because SQLite adds the constraint or
    // column concerned after it. A statement that breaks a constraint is undone as a whole, so the
    // test can go on with the data it had before.
    try {
      execute(sql, values);
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  }

  // Declared before bridge_ on purpose. Members are initialised in declaration order, so the
  // folder exists when the constructor passes its path to load_with, and they are destroyed in
  // reverse, so the bridge goes before the folder that holds its file. Swapping the two lines
  // would break both.
  testing_support::TempDir dir_;
  std::unique_ptr<bridge::Bridge> bridge_;
};

// Collects the "name" column into a set, so a comparison against it ignores the order of the rows
// and reports missing as well as surplus names. A row whose name is null or not text makes get
// throw, which fails the test.
std::set<std::string> names_of(const json& rows) {
  std::set<std::string> names;
  for (const auto& row : rows) names.insert(row["name"].get<std::string>());
  return names;
}

// Compares the complete set of table names, so it fails for a missing table and equally for a
// helper table that a migration created and didn't drop. A migration that adds a table needs its
// name here, and its columns and keys in table_shapes().
TEST_F(SchemaTest, FreshDatabaseHoldsTheFifteenTablesAndTheBookkeeping) {
  const std::set<std::string> expected = {
      "_ploverly_migrations", "users",        "farms",
      "farm_permissions",     "crops",        "profiles",
      "livestocks",           "harvests",     "crop_types",
      "crop_cycles",          "crop_records", "inventory",
      "processing",           "sales",        "inventory_movements",
      "harvest_batches",
  };
  // In LIKE an underscore matches any one character, so it is escaped to mean itself, and the
  // ESCAPE clause names the backslash for that. The doubled backslashes are C++ spelling; SQLite
  // receives one. The filter leaves out the tables SQLite keeps for itself, whose names start with
  // sqlite_, and still lets _ploverly_migrations through.
  EXPECT_EQ(names_of(select("SELECT name FROM sqlite_master WHERE type = 'table' "
                            "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")),
            expected);

  // Asks for the type and length of the checksum instead of its bytes, so the rows hold plain text
  // and numbers that compare easily as JSON. For a blob, length() counts bytes, so the expected 48
  // is a size in bytes.
  const json rows = select(
      "SELECT version, description, success, typeof(checksum) AS kind, length(checksum) AS size "
      "FROM _ploverly_migrations ORDER BY version");
  const auto& migrations = schema::versioned_migrations();
  // An ASSERT and not an EXPECT, because the loop below uses the row index to read migrations[idx]
  // and would run past the list if there were more rows than migrations. The literal 20 has to be
  // raised when a versioned migration is added, as does the count in the farm type upgrade test.
  ASSERT_EQ(rows.size(), 20u);
  for (std::size_t idx = 0; idx < rows.size(); ++idx) {
    SCOPED_TRACE(migrations[idx].description);
    // Rows come sorted by version and are matched to the list by position, so this also requires
    // the list itself to be in ascending version order.
    EXPECT_EQ(rows[idx]["version"], migrations[idx].version);
    EXPECT_EQ(rows[idx]["description"], migrations[idx].description);
    EXPECT_EQ(rows[idx]["success"], 1);
    EXPECT_EQ(rows[idx]["kind"], "blob");
    EXPECT_EQ(rows[idx]["size"], 48);
  }
}

// The expected shape of one table, written in exactly the text the shape test builds from SQLite's
// own description. A column reads as name, type, NOT NULL, DEFAULT and PRIMARY KEY, with the parts
// that don't apply left out; a key reads as child -> parent(column) action; a constraint lists its
// columns separated by a comma and a space. Spacing and letter case count, since whole strings are
// compared.
struct TableShape {
  const char* table;
  std::vector<std::string> columns;       // in creation order
  std::vector<std::string> foreign_keys;  // sorted
  std::vector<std::string> uniques;       // UNIQUE constraints, sorted
};

// The list is a function-local static, built on the first call and returned by reference
// afterwards. Columns stand in the order the file has them, so one added to an existing table
// comes last: farm_type follows updated_at in farms. Defaults are SQL source text, hence 'crop'
// with its quotes. The ids carry no NOT NULL because SQLite doesn't report it for a TEXT primary
// key unless it is declared.
const std::vector<TableShape>& table_shapes() {
  static const std::vector<TableShape> shapes = {
      {"users",
       {"id TEXT PRIMARY KEY", "email TEXT NOT NULL", "full_name TEXT NOT NULL",
        "language_pref TEXT NOT NULL DEFAULT 'en'", "token TEXT", "created_at TEXT NOT NULL",
        "updated_at TEXT NOT NULL", "password_hash TEXT"},
       {},
       {"email"}},
      {"farms",
       {"id TEXT PRIMARY KEY", "name TEXT NOT NULL", "location TEXT", "description TEXT",
        "owner_id TEXT NOT NULL", "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL",
        "farm_type TEXT NOT NULL DEFAULT 'crop'"},
       {"owner_id -> users(id) NO ACTION"},
       {}},
      {"farm_permissions",
       {"id TEXT PRIMARY KEY", "farm_id TEXT NOT NULL", "user_id TEXT NOT NULL",
        "permission_type TEXT NOT NULL", "granted_at TEXT NOT NULL",
        "is_active BOOLEAN NOT NULL DEFAULT TRUE"},
       {"farm_id -> farms(id) NO ACTION", "user_id -> users(id) NO ACTION"},
       {"farm_id, user_id"}},
      {"crops",
       {"id TEXT PRIMARY KEY", "farm_id TEXT NOT NULL", "name TEXT NOT NULL", "variety TEXT",
        "planting_date TEXT", "expected_harvest_date TEXT", "actual_harvest_date TEXT",
        "area_planted REAL", "area_unit TEXT DEFAULT 'acres'", "status TEXT DEFAULT 'planted'",
        "yield_expected REAL", "yield_actual REAL", "yield_unit TEXT DEFAULT 'tons'", "notes TEXT",
        "created_at TEXT NOT NULL DEFAULT datetime('now')",
        "updated_at TEXT NOT NULL DEFAULT datetime('now')"},
       {"farm_id -> farms(id) CASCADE"},
       {}},
      {"profiles",
       {"id TEXT PRIMARY KEY",
        "user_id TEXT NOT NULL",
        "full_name TEXT",
        "language_pref TEXT DEFAULT 'en'",
        "timezone TEXT DEFAULT 'UTC'",
        "theme TEXT DEFAULT 'system'",
        "email_notifications BOOLEAN DEFAULT 1",
        "push_notifications BOOLEAN DEFAULT 1",
        "task_reminders BOOLEAN DEFAULT 1",
        "maintenance_alerts BOOLEAN DEFAULT 1",
        "low_stock_alerts BOOLEAN DEFAULT 1",
        "expense_alerts BOOLEAN DEFAULT 0",
        "share_usage_data BOOLEAN DEFAULT 0",
        "analytics BOOLEAN DEFAULT 1",
        "crash_reports BOOLEAN DEFAULT 1",
        "auto_save_interval INTEGER DEFAULT 5",
        "cache_size INTEGER DEFAULT 100",
        "interface_density TEXT DEFAULT 'comfortable'",
        "font_size TEXT DEFAULT 'medium'",
        "created_at TEXT NOT NULL",
        "updated_at TEXT NOT NULL",
        "measurement_unit TEXT DEFAULT 'imperial'"},
       {"user_id -> users(id) CASCADE"},
       {"user_id"}},
      {"livestocks",
       {"id TEXT PRIMARY KEY",
        "farm_id TEXT NOT NULL",
        "type TEXT NOT NULL",
        "breed TEXT",
        "tag_number TEXT",
        "name TEXT",
        "gender TEXT",
        "birth_date TEXT",
        "acquisition_date TEXT NOT NULL",
        "acquisition_type TEXT DEFAULT 'purchased'",
        "weight REAL",
        "weight_unit TEXT DEFAULT 'kg'",
        "health_status TEXT DEFAULT 'healthy'",
        "vaccination_status TEXT DEFAULT 'up_to_date'",
        "last_checkup_date TEXT",
        "breeding_status TEXT",
        "production_type TEXT",
        "current_location TEXT",
        "notes TEXT",
        "created_at TEXT NOT NULL DEFAULT datetime('now')",
        "updated_at TEXT NOT NULL DEFAULT datetime('now')"},
       {"farm_id -> farms(id) CASCADE"},
       {}},
      {"harvests",
       {"id TEXT PRIMARY KEY", "crop_cycle_id TEXT NOT NULL", "farm_id TEXT NOT NULL",
        "harvest_date TEXT NOT NULL", "actual_yield REAL", "yield_unit TEXT NOT NULL",
        "quality_grade TEXT", "harvest_notes TEXT", "created_at TEXT NOT NULL",
        "updated_at TEXT NOT NULL"},
       {"crop_cycle_id -> crop_cycles(id) CASCADE", "farm_id -> farms(id) CASCADE"},
       {}},
      {"crop_types",
       {"id TEXT PRIMARY KEY", "farm_id TEXT NOT NULL", "name TEXT NOT NULL", "variety TEXT",
        "category TEXT", "typical_growing_days INTEGER", "typical_yield_per_unit REAL",
        "yield_unit TEXT NOT NULL DEFAULT 'tons'", "area_unit TEXT NOT NULL DEFAULT 'acres'",
        "notes TEXT", "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"},
       {"farm_id -> farms(id) CASCADE"},
       {}},
      {"crop_cycles",
       {"id TEXT PRIMARY KEY", "farm_id TEXT NOT NULL", "crop_type_id TEXT NOT NULL",
        "cycle_name TEXT", "planting_date TEXT", "expected_harvest_date TEXT",
        "actual_harvest_date TEXT", "area_planted REAL", "area_unit TEXT NOT NULL DEFAULT 'acres'",
        "status TEXT NOT NULL DEFAULT 'planned'", "yield_expected REAL", "yield_actual REAL",
        "yield_unit TEXT NOT NULL DEFAULT 'tons'", "notes TEXT", "created_at TEXT NOT NULL",
        "updated_at TEXT NOT NULL", "name TEXT", "variety TEXT"},
       {"crop_type_id -> crop_types(id) CASCADE", "farm_id -> farms(id) CASCADE"},
       {}},
      {"crop_records",
       {"id TEXT PRIMARY KEY", "crop_cycle_id TEXT NOT NULL", "farm_id TEXT NOT NULL",
        "record_type TEXT NOT NULL", "record_date DATE NOT NULL", "data TEXT NOT NULL",
        "notes TEXT", "created_at DATETIME NOT NULL", "updated_at DATETIME NOT NULL"},
       {"crop_cycle_id -> crop_cycles(id) CASCADE", "farm_id -> farms(id) CASCADE"},
       {}},
      {"inventory",
       {"id TEXT PRIMARY KEY",
        "farm_id TEXT NOT NULL",
        "crop_cycle_id TEXT",
        "product_name TEXT NOT NULL",
        "product_type TEXT NOT NULL",
        "category TEXT",
        "quantity REAL NOT NULL DEFAULT 0",
        "unit TEXT NOT NULL",
        "status TEXT NOT NULL DEFAULT 'in_stock'",
        "quality_grade TEXT",
        "packaging_type TEXT",
        "unit_cost REAL DEFAULT 0",
        "total_value REAL DEFAULT 0",
        "location TEXT",
        "supplier TEXT",
        "purchase_date TEXT",
        "expiry_date TEXT",
        "batch_lot_number TEXT",
        "min_stock_level REAL DEFAULT 0",
        "max_stock_level REAL DEFAULT 0",
        "processing_id TEXT",
        "sale_id TEXT",
        "notes TEXT",
        "created_at TEXT NOT NULL DEFAULT datetime('now')",
        "updated_at TEXT NOT NULL DEFAULT datetime('now')",
        "reorder_point REAL NOT NULL DEFAULT 0",
        "reorder_quantity REAL NOT NULL DEFAULT 0",
        "auto_reorder BOOLEAN NOT NULL DEFAULT 0",
        "harvest_batch_id TEXT",
        "classification TEXT DEFAULT 'finished_goods'",
        "sales_channels TEXT",
        "aging_days INTEGER DEFAULT 0",
        "shelf_life_days INTEGER"},
       {"crop_cycle_id -> crop_cycles(id) SET NULL", "farm_id -> farms(id) CASCADE"},
       {}},
      {"processing",
       {"id TEXT PRIMARY KEY",
        "crop_cycle_id TEXT NOT NULL",
        "farm_id TEXT NOT NULL",
        "quantity REAL NOT NULL",
        "processing_type TEXT NOT NULL",
        "processing_method TEXT NOT NULL",
        "expected_output_quantity REAL",
        "actual_output_quantity REAL",
        "output_unit TEXT NOT NULL",
        "processing_start_date TEXT NOT NULL",
        "estimated_completion_date TEXT",
        "actual_completion_date TEXT",
        "processing_location TEXT NOT NULL",
        "processor_name TEXT",
        "processing_cost REAL DEFAULT 0",
        "currency TEXT NOT NULL DEFAULT 'USD'",
        "quality_requirements TEXT NOT NULL DEFAULT 'standard'",
        "status TEXT NOT NULL DEFAULT 'in_progress'",
        "yield_percentage REAL",
        "waste_quantity REAL DEFAULT 0",
        "waste_reason TEXT",
        "notes TEXT",
        "created_at TEXT NOT NULL DEFAULT datetime('now')",
        "updated_at TEXT NOT NULL DEFAULT datetime('now')"},
       {"crop_cycle_id -> crop_cycles(id) CASCADE", "farm_id -> farms(id) CASCADE"},
       {}},
      {"sales",
       {"id TEXT PRIMARY KEY",
        "crop_cycle_id TEXT NOT NULL",
        "farm_id TEXT NOT NULL",
        "inventory_id TEXT",
        "quantity REAL NOT NULL",
        "unit TEXT NOT NULL",
        "unit_price REAL NOT NULL",
        "currency TEXT NOT NULL DEFAULT 'USD'",
        "total_value REAL NOT NULL",
        "quality_grade TEXT NOT NULL",
        "packaging_type TEXT NOT NULL",
        "sale_date TEXT NOT NULL",
        "delivery_date TEXT",
        "customer_name TEXT NOT NULL",
        "customer_contact TEXT",
        "customer_address TEXT",
        "payment_terms TEXT NOT NULL",
        "payment_method TEXT",
        "payment_status TEXT NOT NULL DEFAULT 'pending'",
        "delivery_status TEXT NOT NULL DEFAULT 'pending'",
        "status TEXT NOT NULL DEFAULT 'pending'",
        "discount_percentage REAL DEFAULT 0",
        "discount_amount REAL DEFAULT 0",
        "tax_percentage REAL DEFAULT 0",
        "tax_amount REAL DEFAULT 0",
        "final_amount REAL",
        "commission_percentage REAL DEFAULT 0",
        "commission_amount REAL DEFAULT 0",
        "net_amount REAL",
        "invoice_number TEXT",
        "receipt_number TEXT",
        "notes TEXT",
        "created_at TEXT NOT NULL DEFAULT datetime('now')",
        "updated_at TEXT NOT NULL DEFAULT datetime('now')"},
       {"crop_cycle_id -> crop_cycles(id) CASCADE", "farm_id -> farms(id) CASCADE",
        "inventory_id -> inventory(id) SET NULL"},
       {}},
      {"inventory_movements",
       {"id TEXT PRIMARY KEY",
        "inventory_id TEXT NOT NULL",
        "farm_id TEXT NOT NULL",
        "movement_type TEXT NOT NULL",
        "quantity_change REAL NOT NULL",
        "previous_quantity REAL NOT NULL",
        "new_quantity REAL NOT NULL",
        "reference_type TEXT",
        "reference_id TEXT",
        "reason TEXT NOT NULL",
        "cost_per_unit REAL",
        "total_cost REAL",
        "location_from TEXT",
        "location_to TEXT",
        "batch_lot_number TEXT",
        "expiry_date TEXT",
        "quality_grade TEXT",
        "notes TEXT",
        "movement_date TEXT NOT NULL",
        "recorded_by TEXT",
        "created_at TEXT NOT NULL DEFAULT datetime('now')"},
       {"farm_id -> farms(id) CASCADE", "inventory_id -> inventory(id) CASCADE"},
       {}},
      {"harvest_batches",
       {"id TEXT PRIMARY KEY", "crop_cycle_id TEXT NOT NULL", "batch_number TEXT NOT NULL",
        "harvest_date DATE NOT NULL", "quantity REAL NOT NULL", "unit TEXT NOT NULL",
        "quality_grade TEXT", "notes TEXT", "created_at DATETIME NOT NULL",
        "updated_at DATETIME NOT NULL"},
       {"crop_cycle_id -> crop_cycles(id) CASCADE"},
       {}},
  };
  return shapes;
}

TEST_F(SchemaTest, TablesHaveTheirColumnsKeysAndUniqueConstraints) {
  for (const auto& shape : table_shapes()) {
    SCOPED_TRACE(shape.table);
    std::vector<std::string> columns;
    for (const auto& row : select("SELECT name, type, \"notnull\" AS required, dflt_value, pk "
                                  "FROM pragma_table_info($1) ORDER BY cid",
                                  json::array({shape.table}))) {
      // For farms.farm_type the row has type TEXT, notnull 1, default 'crop' and pk 0, which gives
      // "farm_type TEXT NOT NULL DEFAULT 'crop'". For users.token nothing but name and type
      // applies, which gives "token TEXT".
      std::string text = row["name"].get<std::string>() + " " + row["type"].get<std::string>();
      if (row["required"] == 1) text += " NOT NULL";
      // A column without a default has a null here, and reading null as a string would throw, so
      // the test for null has to come first.
      if (!row["dflt_value"].is_null()) text += " DEFAULT " + row["dflt_value"].get<std::string>();
      // pk is the column's place in the primary key counted from 1, and 0 for columns outside it.
      // The tables checked here have a primary key of one column, so comparing with 1 is enough; a
      // composite key would mark just its first column this way.
      if (row["pk"] == 1) text += " PRIMARY KEY";
      columns.push_back(text);
    }
    EXPECT_EQ(columns, shape.columns);

    std::vector<std::string> keys;
    for (const auto& row :
         select("SELECT \"from\" AS child, \"table\" AS parent, \"to\" AS parent_key, "
                "on_delete FROM pragma_foreign_key_list($1)",
                json::array({shape.table}))) {
      keys.push_back(row["child"].get<std::string>() + " -> " + row["parent"].get<std::string>() +
                     "(" + row["parent_key"].get<std::string>() + ") " +
                     row["on_delete"].get<std::string>());
    }
    // The order in which SQLite lists keys follows from how the table was declared and has no
    // effect on behaviour, so it is sorted away. The expected lists must therefore be written in
    // sorted order too, crop_cycle_id before farm_id.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, shape.foreign_keys);

    std::vector<std::string> uniques;
    // Origin 'u' marks an index SQLite made for a UNIQUE constraint; 'pk' belongs to a primary key
    // and 'c' to a CREATE INDEX statement. A rule moved from the table definition to a CREATE
    // UNIQUE INDEX would disappear from this list even though it still refuses duplicates.
    for (const auto& index : select("SELECT name FROM pragma_index_list($1) WHERE origin = 'u'",
                                    json::array({shape.table}))) {
      std::string text;
      // The constraint is identified by its columns because the index name is generated by SQLite.
      // The order by seqno keeps the columns as declared, so the one on farm_permissions becomes
      // "farm_id, user_id".
      for (const auto& column : select("SELECT name FROM pragma_index_info($1) ORDER BY seqno",
                                       json::array({index["name"]}))) {
        text += (text.empty() ? "" : ", ") + column["name"].get<std::string>();
      }
      uniques.push_back(text);
    }
    std::sort(uniques.begin(), uniques.end());
    EXPECT_EQ(uniques, shape.uniques);
  }
}

// Both sides are ordered lists, so a new index has to be inserted at its sorted place, not at the
// end. SQLite sorts names by byte value, where the underscore comes before the small letters:
// idx_crop_types_name therefore stands before idx_crops_farm_id. The comparison covers name, table
// and columns, but not whether an index is unique.
TEST_F(SchemaTest, EveryIndexExistsUnderItsNameOnItsColumns) {
  // The harvests indexes keep the names they had on the table that replaced the first harvests.
  const std::vector<std::string> expected = {
      "idx_crop_cycles_crop_type_id ON crop_cycles (crop_type_id)",
      "idx_crop_cycles_farm_id ON crop_cycles (farm_id)",
      "idx_crop_cycles_harvest_date ON crop_cycles (expected_harvest_date)",
      "idx_crop_cycles_planting_date ON crop_cycles (planting_date)",
      "idx_crop_cycles_status ON crop_cycles (status)",
      "idx_crop_records_crop_cycle_id ON crop_records (crop_cycle_id)",
      "idx_crop_records_date ON crop_records (record_date)",
      "idx_crop_records_farm_id ON crop_records (farm_id)",
      "idx_crop_records_type ON crop_records (record_type)",
      "idx_crop_types_category ON crop_types (category)",
      "idx_crop_types_farm_id ON crop_types (farm_id)",
      "idx_crop_types_name ON crop_types (name)",
      "idx_crops_farm_id ON crops (farm_id)",
      "idx_crops_planting_date ON crops (planting_date)",
      "idx_crops_status ON crops (status)",
      "idx_farm_permissions_farm_id ON farm_permissions (farm_id)",
      "idx_farm_permissions_user_id ON farm_permissions (user_id)",
      "idx_farms_owner_id ON farms (owner_id)",
      "idx_harvest_batches_batch_number ON harvest_batches (batch_number)",
      "idx_harvest_batches_crop_cycle_id ON harvest_batches (crop_cycle_id)",
      "idx_harvest_batches_harvest_date ON harvest_batches (harvest_date)",
      "idx_harvests_new_crop_cycle_id ON harvests (crop_cycle_id)",
      "idx_harvests_new_farm_id ON harvests (farm_id)",
      "idx_harvests_new_harvest_date ON harvests (harvest_date)",
      "idx_harvests_new_quality_grade ON harvests (quality_grade)",
      "idx_inventory_aging_days ON inventory (aging_days)",
      "idx_inventory_category ON inventory (category)",
      "idx_inventory_classification ON inventory (classification)",
      "idx_inventory_crop_cycle_id ON inventory (crop_cycle_id)",
      "idx_inventory_expiry_date ON inventory (expiry_date)",
      "idx_inventory_farm_id ON inventory (farm_id)",
      "idx_inventory_harvest_batch_id ON inventory (harvest_batch_id)",
      "idx_inventory_movements_date ON inventory_movements (movement_date)",
      "idx_inventory_movements_farm_id ON inventory_movements (farm_id)",
      "idx_inventory_movements_inventory_id ON inventory_movements (inventory_id)",
      "idx_inventory_movements_recorded_by ON inventory_movements (recorded_by)",
      "idx_inventory_movements_reference ON inventory_movements (reference_type, reference_id)",
      "idx_inventory_movements_type ON inventory_movements (movement_type)",
      "idx_inventory_processing_id ON inventory (processing_id)",
      "idx_inventory_product_type ON inventory (product_type)",
      "idx_inventory_sale_id ON inventory (sale_id)",
      "idx_inventory_status ON inventory (status)",
      "idx_livestocks_farm_id ON livestocks (farm_id)",
      "idx_livestocks_health_status ON livestocks (health_status)",
      "idx_livestocks_tag_number ON livestocks (tag_number)",
      "idx_livestocks_type ON livestocks (type)",
      "idx_processing_completion_date ON processing (actual_completion_date)",
      "idx_processing_crop_cycle_id ON processing (crop_cycle_id)",
      "idx_processing_farm_id ON processing (farm_id)",
      "idx_processing_start_date ON processing (processing_start_date)",
      "idx_processing_status ON processing (status)",
      "idx_processing_type ON processing (processing_type)",
      "idx_profiles_user_id ON profiles (user_id)",
      "idx_sales_crop_cycle_id ON sales (crop_cycle_id)",
      "idx_sales_customer_name ON sales (customer_name)",
      "idx_sales_delivery_status ON sales (delivery_status)",
      "idx_sales_farm_id ON sales (farm_id)",
      "idx_sales_inventory_id ON sales (inventory_id)",
      "idx_sales_payment_status ON sales (payment_status)",
      "idx_sales_sale_date ON sales (sale_date)",
      "idx_sales_status ON sales (status)",
      "idx_users_email ON users (email)",
  };
  std::vector<std::string> actual;
  for (const auto& index : select("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' "
                                  "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")) {
    std::string columns;
    // The columns are joined in index order, which matters for an index on several of them:
    // idx_inventory_movements_reference must give "(reference_type, reference_id)", because SQLite
    // can search it by its leading column but not efficiently by the second alone.
    for (const auto& column : select("SELECT name FROM pragma_index_info($1) ORDER BY seqno",
                                     json::array({index["name"]}))) {
      columns += (columns.empty() ? "" : ", ") + column["name"].get<std::string>();
    }
    actual.push_back(index["name"].get<std::string>() + " ON " +
                     index["tbl_name"].get<std::string>() + " (" + columns + ")");
  }
  EXPECT_EQ(actual, expected);
}

// The keys from farm_permissions to farms have no delete action, so one remaining permission
// blocks the delete, while the other tables that point at a farm cascade. Code that deletes a farm
// has to remove its permissions first, as the second half does.
TEST_F(SchemaTest, FarmWithPermissionsCannotBeDeletedAndWithoutThemCascades) {
  seed();
  EXPECT_NE(failure_of("DELETE FROM farms WHERE id = 'f1'").find("FOREIGN KEY constraint failed"),
            std::string::npos);
  // The refused delete must leave no trace: SQLite undoes the whole statement, including rows its
  // cascades had already removed, so each table still has its seeded row.
  for (const char* table : kFarmChildTables) EXPECT_EQ(count(table), 1) << table;

  execute("DELETE FROM farm_permissions WHERE farm_id = 'f1'");
  execute("DELETE FROM farms WHERE id = 'f1'");
  // Some rows go indirectly. harvest_batches has no farm_id and is reached through the crop cycle,
  // which itself cascades from the farm. The user stays, since owner_id points from the farm to
  // the user and deleting the child side never touches the parent.
  for (const char* table : kFarmChildTables) EXPECT_EQ(count(table), 0) << table;
  EXPECT_EQ(count("users"), 1);
}

// The delete action differs by table: inventory.crop_cycle_id is set to null, so the stock item
// outlives the cycle that produced it, while sales, processing, records, harvests and batches
// cascade. A sale is lost here because its crop_cycle_id is required and cascades.
TEST_F(SchemaTest, DeletingCropCycleKeepsItsStockAndRemovesItsWork) {
  seed();
  execute("DELETE FROM crop_cycles WHERE id = 'c1'");

  const json item = select("SELECT crop_cycle_id FROM inventory WHERE id = 'i1'");
  // Stops the test if the item is gone, since item is const and reading item[0] from an empty
  // array would be undefined behaviour.
  ASSERT_EQ(item.size(), 1u);
  EXPECT_TRUE(item[0]["crop_cycle_id"].is_null());
  for (const char* table : {"sales", "processing", "crop_records", "harvests", "harvest_batches"}) {
    EXPECT_EQ(count(table), 0) << table;
  }
  // The movement hangs off the stock item and the farm, both of which remain, so it survives. The
  // crop type is the parent of the cycle and isn't affected by deleting a child.
  EXPECT_EQ(count("inventory_movements"), 1);
  EXPECT_EQ(count("crop_types"), 1);
}

// The opposite treatment to the crop cycle test: a sale keeps its row and loses the link, because
// sales.inventory_id is SET NULL, while movements cascade since their inventory_id is required.
// Making that sales link cascade would delete sales along with the stock they were taken from.
TEST_F(SchemaTest, DeletingStockItemKeepsItsSalesAndRemovesItsMovements) {
  seed();
  execute("DELETE FROM inventory WHERE id = 'i1'");
  const json sale = select("SELECT inventory_id FROM sales WHERE id = 's1'");
  ASSERT_EQ(sale.size(), 1u);
  EXPECT_TRUE(sale[0]["inventory_id"].is_null());
  EXPECT_EQ(count("inventory_movements"), 0);
}

TEST_F(SchemaTest, CheckedValueListsRefuseOtherValues) {
  seed();
  execute(
      "INSERT INTO users (id, email, full_name, created_at, updated_at) "
      "VALUES ('u2', 'kwame@example.com', 'Kwame', '2024-01-01T00:00:00.000Z', "
      "'2024-01-01T00:00:00.000Z')");
  struct Case {
    // Used for the failure trace and as the prefix of the row ids, not to build the SQL. Three
    // cases insert into sales, and the prefix keeps their ids apart.
    const char* column;
    const char* sql;  // $1 row id, $2 the value under test
    const char* accepted;
    // Near misses are included to pin that the comparison is exact: "owner" and "Finished_Goods"
    // differ from allowed values just by letter case, and an empty string is refused as well.
    std::vector<const char*> refused;
  };
  const Case cases[] = {
      {"farm_permissions.permission_type",
       "INSERT INTO farm_permissions (id, farm_id, user_id, permission_type, granted_at) "
       "VALUES ($1, 'f1', 'u2', $2, '2024-01-01T00:00:00.000Z')",
       "VIEWER",
       {"ADMIN", "owner", ""}},
      {"inventory.product_type",
       "INSERT INTO inventory (id, farm_id, product_name, product_type, unit) "
       "VALUES ($1, 'f1', 'Seed', $2, 'kg')",
       "goods_in_process",
       {"produce", "Finished_Goods"}},
      {"inventory.status",
       "INSERT INTO inventory (id, farm_id, product_name, product_type, unit, status) "
       "VALUES ($1, 'f1', 'Seed', 'supplies', 'kg', $2)",
       "reserved",
       {"sold", "in stock"}},
      {"processing.status",
       "INSERT INTO processing (id, crop_cycle_id, farm_id, quantity, processing_type, "
       "processing_method, output_unit, processing_start_date, processing_location, status) "
       "VALUES ($1, 'c1', 'f1', 1, 'milling', 'manual', 'kg', '2024-05-02', 'on_farm', $2)",
       "failed",
       {"paused"}},
      {"sales.payment_status",
       "INSERT INTO sales (id, crop_cycle_id, farm_id, quantity, unit, unit_price, total_value, "
       "quality_grade, packaging_type, sale_date, customer_name, payment_terms, payment_status) "
       "VALUES ($1, 'c1', 'f1', 1, 'kg', 1, 1, 'standard', 'bulk', '2024-05-03', 'Kofi', "
       "'net_7', $2)",
       "overdue",
       {"refunded"}},
      {"sales.delivery_status",
       "INSERT INTO sales (id, crop_cycle_id, farm_id, quantity, unit, unit_price, total_value, "
       "quality_grade, packaging_type, sale_date, customer_name, payment_terms, delivery_status) "
       "VALUES ($1, 'c1', 'f1', 1, 'kg', 1, 1, 'standard', 'bulk', '2024-05-03', 'Kofi', "
       "'net_7', $2)",
       "in_transit",
       {"lost"}},
      {"sales.status",
       "INSERT INTO sales (id, crop_cycle_id, farm_id, quantity, unit, unit_price, total_value, "
       "quality_grade, packaging_type, sale_date, customer_name, payment_terms, status) "
       "VALUES ($1, 'c1', 'f1', 1, 'kg', 1, 1, 'standard', 'bulk', '2024-05-03', 'Kofi', "
       "'net_7', $2)",
       "confirmed",
       {"paid"}},
      {"inventory_movements.movement_type",
       "INSERT INTO inventory_movements (id, inventory_id, farm_id, movement_type, "
       "quantity_change, previous_quantity, new_quantity, reason, movement_date) "
       "VALUES ($1, 'i1', 'f1', $2, -1, 10, 9, 'Spoiled', '2024-05-04')",
       "waste",
       {"sale"}},
  };
  for (const auto& check : cases) {
    SCOPED_TRACE(check.column);
    // The accepted value goes first to prove the statement is valid apart from $2. Without that, a
    // refusal below could come from some other column of the same insert.
    EXPECT_EQ(failure_of(check.sql,
                         json::array({std::string(check.column) + "/accepted", check.accepted})),
              "");
    int idx = 0;
    for (const char* value : check.refused) {
      SCOPED_TRACE(value);
      // Gives each attempt its own id, such as sales.status/accepted and sales.status/refused0, so
      // that no insert runs into the primary key of an earlier one.
      const std::string id = std::string(check.column) + "/refused" + std::to_string(idx++);
      // Demands the CHECK message and not just any failure. For permissions the accepted row
      // already holds the pair f1 and u2, so the refused rows would break the UNIQUE rule too;
      // SQLite evaluates CHECK first, which is why this message is the one that arrives.
      EXPECT_NE(failure_of(check.sql, json::array({id, value})).find("CHECK constraint failed"),
                std::string::npos);
    }
  }
}

// Both statements use a new primary key, p2 and u9, so the refusal must come from the other unique
// columns: the pair of farm and user, and the email address.
TEST_F(SchemaTest, UniqueColumnsRefuseASecondRow) {
  seed();
  const char* statements[] = {
      // a second permission for the same farm and user, even with another type
      "INSERT INTO farm_permissions (id, farm_id, user_id, permission_type, granted_at) "
      "VALUES ('p2', 'f1', 'u1', 'VIEWER', '2024-01-01T00:00:00.000Z')",
      "INSERT INTO users (id, email, full_name, created_at, updated_at) "
      "VALUES ('u9', 'ama@example.com', 'Ama Two', '2024-01-01T00:00:00.000Z', "
      "'2024-01-01T00:00:00.000Z')",
  };
  for (const char* sql : statements) {
    EXPECT_NE(failure_of(sql).find("UNIQUE constraint failed"), std::string::npos) << sql;
  }

  // The id is a parameter so the same insert can run twice with different keys. The seed has no
  // profile, so pf1 is accepted and shows the statement is valid; pf2 then fails on user_id alone,
  // which keeps a user to one profile.
  const char* profile =
      "INSERT INTO profiles (id, user_id, created_at, updated_at) "
      "VALUES ($1, 'u1', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')";
  EXPECT_EQ(failure_of(profile, json::array({"pf1"})), "");
  EXPECT_NE(failure_of(profile, json::array({"pf2"})).find("UNIQUE constraint failed"),
            std::string::npos);
}

// Relies on the seed statements leaving these columns out. If one of them is later given an
// explicit value in the seed, the matching check here no longer tests the default.
TEST_F(SchemaTest, OmittedColumnsTakeTheirDefaults) {
  seed();
  execute(
      "INSERT INTO profiles (id, user_id, created_at, updated_at) "
      "VALUES ('pf1', 'u1', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')");

  EXPECT_EQ(select("SELECT farm_type FROM farms WHERE id = 'f1'")[0]["farm_type"], "crop");
  const json permission = select("SELECT is_active FROM farm_permissions WHERE id = 'p1'")[0];
  // BOOLEAN is not a storage type in SQLite, and DEFAULT TRUE is stored as the integer 1, so
  // readers get a number and not a JSON true. The type is checked separately because the JSON
  // library treats 1 and 1.0 as equal.
  EXPECT_TRUE(permission["is_active"].is_number_integer());
  EXPECT_EQ(permission["is_active"], 1);

  // The row is copied out of the array, because select returns a temporary that is gone at the end
  // of this statement.
  const json item = select(
      "SELECT classification, aging_days, reorder_point, auto_reorder, status, quantity, "
      "created_at FROM inventory WHERE id = 'i1'")[0];
  EXPECT_EQ(item["classification"], "finished_goods");
  EXPECT_EQ(item["aging_days"], 0);
  // reorder_point and quantity are REAL columns and may arrive as 0.0; the JSON comparison works
  // across integer and floating-point numbers, so a plain 0 matches.
  EXPECT_EQ(item["reorder_point"], 0);
  EXPECT_EQ(item["auto_reorder"], 0);
  EXPECT_EQ(item["status"], "in_stock");
  EXPECT_EQ(item["quantity"], 0);
  // datetime('now'): UTC as YYYY-MM-DD HH:MM:SS
  EXPECT_EQ(item["created_at"].get<std::string>().size(), 19u);

  const json profile =
      select("SELECT measurement_unit, theme, expense_alerts FROM profiles WHERE id = 'pf1'")[0];
  EXPECT_EQ(profile["measurement_unit"], "imperial");
  EXPECT_EQ(profile["theme"], "system");
  EXPECT_EQ(profile["expense_alerts"], 0);

  EXPECT_EQ(select("SELECT status FROM crop_cycles WHERE id = 'c1'")[0]["status"], "planned");
}

// Builds a file with the first 16 migrations, adds a user and a farm, and opens it again with the
// full list. The inner block matters: it destroys the first bridge before the second one opens the
// same file.
TEST(SchemaUpgrade, FarmsFromBeforeFarmTypesBecomeCropFarms) {
  testing_support::TempDir dir;
  {
    auto before = load_with(dir.path(), first_migrations(16));
    // These two entries are picked by position, so the user and the farm must remain the first two
    // seed statements, in that order because the farm refers to its owner. Neither names a column
    // that a later migration adds, so both are valid on the older schema.
    before->execute(kDb, kSeedStatements[0], json::array());
    before->execute(kDb, kSeedStatements[1], json::array());
  }
  auto after = load_with(dir.path(), schema::versioned_migrations());
  EXPECT_EQ(after->select(kDb, "SELECT farm_type FROM farms WHERE id = 'f1'", json::array()),
            json::parse(R"([{"farm_type": "crop"}])"));
  // The 16 migrations recorded by the first load and the 4 added by the second make 20, so
  // reopening continued the existing records instead of starting a new set.
  EXPECT_EQ(after->select(kDb, "SELECT COUNT(*) AS n FROM _ploverly_migrations", json::array()),
            json::parse(R"([{"n": 20}])"));
}

// The cycles are inserted without a name or variety on a file at migration 17, so the values read
// after the second load come from the migrations that follow. The four rows cover a type with a
// variety, a type without one, a type shared by two cycles, and a type that doesn't exist.
TEST(SchemaUpgrade, CropCyclesCopyNameAndVarietyOfTheirCropType) {
  testing_support::TempDir dir;
  {
    auto before = load_with(dir.path(), first_migrations(17));
    const char* statements[] = {
        kSeedStatements[0],
        kSeedStatements[1],
        "INSERT INTO crop_types (id, farm_id, name, variety, created_at, updated_at) VALUES "
        "('ct1', 'f1', 'Maize', 'Obatanpa', '2024-01-01', '2024-01-01'), "
        "('ct2', 'f1', 'Cassava', NULL, '2024-01-01', '2024-01-01')",
        "INSERT INTO crop_cycles (id, farm_id, crop_type_id, created_at, updated_at) VALUES "
        "('c1', 'f1', 'ct1', '2024-01-01', '2024-01-01'), "
        "('c2', 'f1', 'ct2', '2024-01-01', '2024-01-01'), "
        "('c3', 'f1', 'ct1', '2024-01-01', '2024-01-01')",
        // A cycle whose crop type is gone, as an older file without enforced keys may hold.
        "PRAGMA foreign_keys = OFF",
        "INSERT INTO crop_cycles (id, farm_id, crop_type_id, created_at, updated_at) VALUES "
        "('c4', 'f1', 'gone', '2024-01-01', '2024-01-01')",
        "PRAGMA foreign_keys = ON",
    };
    for (const char* sql : statements) before->execute(kDb, sql, json::array());
  }
  auto after = load_with(dir.path(), schema::versioned_migrations());
  // Sorting by id fixes the order, since JSON arrays compare element by element. c2 keeps a null
  // variety because its type has none, and c4 must still be there with both values null: the
  // back-fill may neither drop a cycle without a crop type nor fail on it.
  EXPECT_EQ(
      after->select(kDb, "SELECT id, name, variety FROM crop_cycles ORDER BY id", json::array()),
      json::parse(R"([
              {"id": "c1", "name": "Maize", "variety": "Obatanpa"},
              {"id": "c2", "name": "Cassava", "variety": null},
              {"id": "c3", "name": "Maize", "variety": "Obatanpa"},
              {"id": "c4", "name": null, "variety": null}
            ])"));
}

}  // namespace
