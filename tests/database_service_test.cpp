// DatabaseService core: the one lazy open (shared by concurrent first callers, retried after a
// failure), identifier and timestamp forms, and the generic partial update's column checks.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <latch>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/connection.h"
#include "data/database_service.h"
#include "schema/migrations.h"
#include "tests/data_fixture.h"
#include "tests/test_support.h"

namespace {

using data::DatabaseService;
using nlohmann::json;
using nlohmann::ordered_json;

using testing_support::LogCapture;

// A fixed stamp, so the partial update tests can compare updated_at exactly.
constexpr char kNow[] = "2024-01-01T00:00:00.000Z";

// The NULL sale_unit_type is what the back-fill at the next start looks for. The id is the one
// value that varies between rows.
constexpr char kInsertSaleSql[] =
    "INSERT INTO sales (id, crop_cycle_id, farm_id, quantity, unit, unit_price, total_value, "
    "quality_grade, packaging_type, sale_date, customer_name, payment_terms, sale_unit_type) "
    "VALUES ($1, 'c', 'f', 3, 'kg', 1, 3, 'standard', 'bulk', '2024-01-01', 'Kofi', 'immediate', "
    "NULL)";

TEST(DatabaseService, ConcurrentFirstCallersShareOneOpenAndOneUpgradeRun) {
  testing_support::TempDir dir;
  {
    // An earlier start left a sale that the next start's back-fill must complete.
    bridge::Bridge bridge(dir.path());
    bridge.bind_migrations(data::kDatabaseName, schema::versioned_migrations());
    DatabaseService service(bridge);
    // The upgrades have already run by the time this call returns, so the sale inserted below
    // keeps its NULL until another service opens the file.
    auto db = service.getDatabase();
    testing_support::seed_crop_cycle(*db);
    db->execute(kInsertSaleSql, json::array({"earlier"}));
  }

  bridge::Bridge bridge(dir.path());
  bridge.bind_migrations(data::kDatabaseName, schema::versioned_migrations());
  DatabaseService service(bridge);
  // Capture begins after the first service is gone, so the count below covers the second start
  // alone.
  LogCapture log;
  constexpr int kCallers = 8;
  std::latch start(kCallers);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      // Holds each thread until all eight have arrived, so that their getDatabase calls overlap as
      // closely as possible.
      start.arrive_and_wait();
      // A second upgrade run after any of these inserts would back-fill it.
      auto db = service.getDatabase();
      db->execute(kInsertSaleSql, json::array({"caller-" + std::to_string(i)}));
    });
  }
  for (auto& caller : callers) caller.join();

  EXPECT_EQ(log.count_prefix("database sqlite:acrewise.db loaded"), 1u);
  auto db = service.getDatabase();
  const auto rows = db->select("SELECT id, sale_unit_type FROM sales ORDER BY id");
  // Eight callers and the earlier sale make nine rows.
  ASSERT_EQ(rows.size(), kCallers + 1u);
  for (const auto& row : rows) {
    if (row["id"] == "earlier") {
      EXPECT_EQ(row["sale_unit_type"], "original");
    } else {
      EXPECT_TRUE(row["sale_unit_type"].is_null()) << row["id"];
    }
  }
}

TEST(DatabaseService, FailedOpenIsRetriedByTheNextCall) {
  testing_support::TempDir dir;
  const auto data_dir = dir.path() / "data";
  // A plain file stands where the data folder should be, so opening a database inside it must
  // fail.
  std::ofstream(data_dir) << "not a folder";
  bridge::Bridge bridge(data_dir);
  bridge.bind_migrations(data::kDatabaseName, schema::versioned_migrations());
  DatabaseService service(bridge);

  EXPECT_THROW(service.getDatabase(), std::exception);
  // The second failure shows that the first left the service still able to report an error, not a
  // half-open database.
  EXPECT_THROW(service.getDatabase(), std::exception);

  std::filesystem::remove(data_dir);
  LogCapture log;
  auto db = service.getDatabase();
  // The upgrades belong to the open that succeeds: after two failures they run once and in full,
  // which the farm_settings table confirms.
  EXPECT_EQ(log.count("Creating tasks table"), 1u);
  EXPECT_FALSE(
      db->select("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'farm_settings'")
          .empty());
}

// Closing the main database from the page once left every data operation failing with "not
// loaded" until the page reloaded.
TEST(DatabaseService, ReopensAfterThePageClosesTheDatabase) {
  testing_support::DataDb db;
  db.add_user("u1");
  // The page can close the main database by name or close without naming one; the service has to
  // recover from both.
  for (const std::optional<std::string>& closing :
       {std::optional<std::string>(data::kDatabaseName), std::optional<std::string>()}) {
    db.bridge.close(closing);
    // This lease ends with the loop pass, so none is held when the next close runs. The account is
    // still found because it lives in the file.
    auto lease = db.service.getDatabase();
    EXPECT_EQ(lease->select("SELECT email FROM users").dump(), R"([{"email":"u1@example.com"}])");
  }
}

TEST(DatabaseService, IdentifierAndTimestampForms) {
  testing_support::TempDir dir;
  bridge::Bridge bridge(dir.path());
  DatabaseService service(bridge);
  // The version 4 UUID layout: the third group starts with 4 and the fourth with 8, 9, a or b.
  // Counting hyphens, those characters sit at positions 14 and 19.
  const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

  std::set<std::string> ids;
  std::set<char> variants;
  for (int i = 0; i < 5000; ++i) {
    std::string id = service.generate_id();
    ASSERT_TRUE(std::regex_match(id, v4)) << id;
    ASSERT_EQ(id[14], '4');
    variants.insert(id[19]);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 5000u);
  // With 5000 random identifiers, missing one of the four variant digits by chance is practically
  // impossible, so a gap would mean the digit is not fully random.
  EXPECT_EQ(variants, (std::set<char>{'8', '9', 'a', 'b'}));

  std::set<std::string> uuids;
  for (int i = 0; i < 1000; ++i) {
    std::string uuid = DatabaseService::random_uuid();
    ASSERT_TRUE(std::regex_match(uuid, v4)) << uuid;
    uuids.insert(uuid);
  }
  EXPECT_EQ(uuids.size(), 1000u);

  const std::string now = DatabaseService::now_iso();
  EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)")))
      << now;
  std::time_t seconds = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  // tm_year counts from 1900, so 124 becomes "2024". The comparison uses UTC because the stamp
  // ends in Z.
  EXPECT_EQ(now.substr(0, 4), std::to_string(utc.tm_year + 1900));
}

TEST(DatabaseService, GenerateIdIsSafeFromSeveralThreads) {
  testing_support::TempDir dir;
  bridge::Bridge bridge(dir.path());
  DatabaseService service(bridge);
  std::mutex mutex;
  std::set<std::string> ids;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      std::vector<std::string> mine;
      // Identifiers are collected per thread without the test's mutex, which guards the merge
      // alone. Locking around generate_id would serialise the calls and hide a race.
      for (int i = 0; i < 2000; ++i) mine.push_back(service.generate_id());
      std::lock_guard<std::mutex> lock(mutex);
      ids.insert(mine.begin(), mine.end());
    });
  }
  for (auto& thread : threads) thread.join();
  // Four threads times 2000 identifiers; a single duplicate would shrink the set below 8000.
  EXPECT_EQ(ids.size(), 8000u);
}

// Works on a bare connection and a small table of its own, since update_partial is static and
// needs neither the service nor the migrations.
struct PartialUpdateTest : ::testing::Test {
  void SetUp() override {
    db = bridge::Connection::open(dir.path() / "things.db");
    db->exec_script(
        "CREATE TABLE things (id TEXT PRIMARY KEY, name TEXT, flag BOOLEAN, amount REAL, "
        "notes TEXT, created_at TEXT, updated_at TEXT);"
        "INSERT INTO things VALUES ('t1', 'old', 0, 1, 'keep', 'created', 'updated')");
  }
  ordered_json row() { return db->select("SELECT * FROM things WHERE id = 't1'").at(0); }

  const std::vector<std::string_view> columns = {"id",    "name",       "flag",      "amount",
                                                 "notes", "created_at", "updated_at"};
  testing_support::TempDir dir;
  // Declared after dir so that it is destroyed first, closing the connection before the scratch
  // folder object goes.
  std::unique_ptr<bridge::Connection> db;
};

TEST_F(PartialUpdateTest, SetsPresentFieldsAndStampsUpdatedAt) {
  // id and created_at are known columns, yet their values are passed over without an error. A null
  // is a real change that clears the column, and true is stored as 1.
  const json changes = {{"id", "other"}, {"created_at", "changed"}, {"name", "new"},
                        {"flag", true},  {"amount", 2.5},           {"notes", nullptr}};
  EXPECT_TRUE(DatabaseService::update_partial(*db, "things", columns, "t1", changes, kNow));
  EXPECT_EQ(row(), (ordered_json{{"id", "t1"},
                                 {"name", "new"},
                                 {"flag", 1},
                                 {"amount", 2.5},
                                 {"notes", nullptr},
                                 {"created_at", "created"},
                                 {"updated_at", kNow}}));
}

// With id and created_at set aside nothing remains to write, so the call returns false and leaves
// updated_at alone instead of stamping an unchanged row.
TEST_F(PartialUpdateTest, NothingLeftRunsNothing) {
  const ordered_json before = row();
  for (const json& changes : {json::object(), json{{"id", "x"}, {"created_at", "y"}}}) {
    EXPECT_FALSE(DatabaseService::update_partial(*db, "things", columns, "t1", changes, kNow))
        << changes.dump();
  }
  EXPECT_EQ(row(), before);
}

TEST_F(PartialUpdateTest, RefusesFieldsOutsideTheKnownColumns) {
  const ordered_json before = row();
  // Column names cannot be bound as SQL parameters, so they must match the known list exactly.
  // That includes case: "Name" is refused although SQLite itself would accept it.
  for (const std::string field : {"colour", "name = 'x', notes", "name; DROP TABLE things; --",
                                  "name\"", "Name", "", "name = $1 WHERE 1 = 1 --"}) {
    // The valid amount travels with the refused field, so the final row comparison also proves
    // that no part of the change was written.
    const json changes = {{"amount", 9}, {field, "hostile"}};
    EXPECT_THROW(DatabaseService::update_partial(*db, "things", columns, "t1", changes, kNow),
                 std::invalid_argument)
        << field;
  }
  // The table name is checked as well; the field here is valid, so the refusal comes from the
  // table.
  EXPECT_THROW(DatabaseService::update_partial(*db, "things; DROP TABLE things", columns, "t1",
                                               json{{"name", "x"}}, kNow),
               std::invalid_argument);
  EXPECT_EQ(row(), before);
}

TEST_F(PartialUpdateTest, RefusesStructuredValues) {
  const ordered_json before = row();
  // Arrays and objects have no column form here, and even an empty array is refused instead of
  // being treated like null.
  for (const json& value : {json::array({"a"}), json::object({{"a", 1}}), json::array()}) {
    const json changes = {{"amount", 9}, {"notes", value}};
    EXPECT_THROW(DatabaseService::update_partial(*db, "things", columns, "t1", changes, kNow),
                 std::invalid_argument)
        << value.dump();
  }
  EXPECT_EQ(row(), before);
}

}  // namespace
