// The numbered schema steps on real files: every historical stage of a file reaches the schema a
// new file gets, a failing step changes nothing and stops the start with its message, a file of a
// newer program is refused untouched, and a current file's start reads none of its rows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/connection.h"
#include "bridge/migration_runner.h"
#include "data/database_service.h"
#include "data/safety/data_safety.h"
#include "schema/migrations.h"
#include "schema/runtime_upgrades.h"
#include "schema/schema_steps.h"
#include "schema/step_runner.h"
#include "schema/upgrade.h"
#include "schema/upgrade_progress.h"
#include "tests/data_fixture.h"
#include "tests/test_support.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Everything that defines a file's schema, in a stable order: each object's stored SQL, every
// table's columns and links, and the steps recorded.
ordered_json schema_of(bridge::Connection& db) {
  ordered_json schema = ordered_json::object();
  schema["objects"] =
      db.select("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
  for (const auto& table :
       db.select("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
    const std::string name = table["name"];
    schema["columns"][name] = db.select("SELECT * FROM pragma_table_info($1)", json::array({name}));
    schema["links"][name] =
        db.select("SELECT * FROM pragma_foreign_key_list($1)", json::array({name}));
  }
  schema["steps"] = db.select(
      "SELECT version, description, checksum FROM _ploverly_schema_steps "
      "ORDER BY version");
  return schema;
}

// A schema's comparable form, and the rows of the tables a failed step may have touched.
ordered_json contents_of(bridge::Connection& db) {
  ordered_json contents = schema_of(db);
  contents["sales"] = db.select("SELECT * FROM sales ORDER BY rowid");
  contents["invoice_counters"] = db.select("SELECT * FROM invoice_counters ORDER BY farm_id, year");
  return contents;
}

void upgrade(bridge::Connection& db) {
  schema::UpgradeProgress progress;
  schema::upgrade_schema(db, progress);
}

// A file after the versioned migrations alone, holding one sale (which still needs a crop cycle).
std::unique_ptr<bridge::Connection> migrated_file(const std::filesystem::path& path) {
  auto db = bridge::Connection::open(path);
  bridge::run_migrations(*db, schema::versioned_migrations());
  testing_support::seed_crop_cycle(*db);
  db->execute(
      "INSERT INTO sales (id, crop_cycle_id, farm_id, quantity, unit, unit_price, total_value, "
      "quality_grade, packaging_type, sale_date, customer_name, payment_terms) VALUES ('s', 'c', "
      "'f', 2, 'kg', 5, 10, 'standard', 'bulk', '2025-03-01', 'Ama', 'net_30')");
  return db;
}

// What the earlier programs left: the runtime upgrades, then the first `applied` of the changes
// that are now steps, made as they were then, with nothing recorded.
void leave_stage(bridge::Connection& db, std::size_t applied) {
  schema::run_runtime_upgrades(db);
  schema::UpgradeProgress progress;
  for (std::size_t index = 0; index < applied; ++index) {
    const schema::SchemaStep& step = schema::schema_steps()[index];
    if (step.foreign_keys_off) db.exec_script("PRAGMA foreign_keys = OFF");
    if (!step.sql.empty()) db.exec_script(step.sql);
    if (step.run) step.run(db, progress);
    if (step.foreign_keys_off) db.exec_script("PRAGMA foreign_keys = ON");
  }
}

TEST(SchemaSteps, EveryEarlierStageReachesTheSchemaOfANewFile) {
  testing_support::TempDir dir;
  auto fresh = bridge::Connection::open(dir.path() / "fresh.db");
  bridge::run_migrations(*fresh, schema::versioned_migrations());
  upgrade(*fresh);
  const ordered_json expected = schema_of(*fresh);
  ASSERT_EQ(expected["steps"].size(), schema::schema_steps().size());

  // -1: the versioned migrations only; 0: and the runtime upgrades; n: and the first n changes.
  const long long steps = static_cast<long long>(schema::schema_steps().size());
  for (long long stage = -1; stage <= steps; ++stage) {
    SCOPED_TRACE("stage " + std::to_string(stage));
    auto db = migrated_file(dir.path() / ("stage" + std::to_string(stage + 1) + ".db"));
    if (stage >= 0) leave_stage(*db, static_cast<std::size_t>(stage));
    upgrade(*db);
    EXPECT_EQ(schema_of(*db), expected);
    const auto sale = db->select("SELECT invoice_number, due_date, customer_id FROM sales");
    EXPECT_EQ(sale.at(0)["invoice_number"], "INV-2025-0001");
    EXPECT_EQ(sale.at(0)["due_date"], "2025-03-31");
    EXPECT_TRUE(sale.at(0)["customer_id"].is_string());
    EXPECT_TRUE(db->select("PRAGMA foreign_key_check").empty());
    EXPECT_EQ(db->select("PRAGMA foreign_keys").at(0)["foreign_keys"], 1);
  }
}

// A step once released is never edited: its checksum is in every file it upgraded. A change of
// schema is a new step at the end of the list.
TEST(SchemaSteps, ReleasedStepsKeepTheirNumbersAndChecksums) {
  // The first 64 bits of each checksum.
  const std::vector<std::pair<long long, std::string>> released = {
      {21, "d27e95af6a072614"}, {22, "337bac598f08c260"}, {23, "bf822da15faad9c4"},
      {24, "aa3b86811001e1b0"}, {25, "d664e28eb62e55e7"}, {26, "e03fe21b4b21da09"},
      {27, "d562e6f766ce83e7"}, {28, "9771473bd73cb006"}, {29, "b8532259a9ff7deb"},
      {30, "0b7eb4b45849c8ea"}, {31, "a41988599a5e8f49"}, {32, "d69172c626321916"},
      {33, "afdf82c12556fb0f"},
  };

  const auto steps = schema::schema_steps();
  ASSERT_EQ(steps.size(), released.size()) << "pin the new step's checksum here";
  for (std::size_t index = 0; index < steps.size(); ++index) {
    EXPECT_EQ(steps[index].version, schema::kFirstSchemaStep + static_cast<long long>(index));
  }
  for (std::size_t index = 0; index < released.size(); ++index) {
    EXPECT_EQ(schema::step_checksum(steps[index]).substr(0, 16), released[index].second)
        << "step " << released[index].first;
  }
}

// The host around one data folder: the start-up check, the data service and its start report.
struct Host {
  explicit Host(const std::filesystem::path& folder) : bridge(folder) {
    bridge.bind_migrations(data::kDatabaseName, schema::versioned_migrations());
    safety.check_at_start();
  }
  bridge::Bridge bridge;
  data::DatabaseService service{bridge};
  data::DataSafety safety{service, bridge.data_dir(), schema::versioned_migrations(), "test"};
};

// A file of the current version with sales, set back to before the invoicing step, whose sale
// "s3" refuses a number: the step fails after numbering the sales before it.
void make_failing_older_file(const std::filesystem::path& folder) {
  Host host(folder);
  auto lease = host.service.getDatabase();
  testing_support::seed_crop_cycle(*lease);
  for (const char* id : {"s1", "s2", "s3", "s4"}) {
    lease->execute(
        "INSERT INTO sales (id, farm_id, quantity, unit, unit_price, total_value, quality_grade, "
        "packaging_type, sale_date, customer_name, payment_terms) VALUES ($1, 'f', 1, 'kg', 5, 5, "
        "'standard', 'bulk', '2026-02-01', 'Kofi', 'net_7')",
        json::array({id}));
  }
  lease->exec_script(
      "UPDATE sales SET invoice_number = NULL, due_date = NULL;"
      "DELETE FROM invoice_counters;"
      "DELETE FROM _ploverly_schema_steps WHERE version >= 25;"
      "CREATE TRIGGER refuse_s3 BEFORE UPDATE OF invoice_number ON sales "
      "WHEN new.id = 's3' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;");
}

ordered_json read_contents(const std::filesystem::path& folder) {
  auto db = bridge::Connection::open(folder / "acrewise.db");
  return contents_of(*db);
}

TEST(SchemaSteps, AFailingStepChangesNothingAndStopsTheStartWithItsMessage) {
  testing_support::TempDir dir;
  make_failing_older_file(dir.path());
  const ordered_json before = read_contents(dir.path());

  {
    Host host(dir.path());
    const json report = host.safety.startup_report();
    EXPECT_EQ(report["mode"], "upgradeFailed");
    const std::string message = report["message"];
    EXPECT_NE(message.find("step 25 (invoicing"), std::string::npos) << message;
    EXPECT_NE(message.find("disk I/O error"), std::string::npos) << message;
    EXPECT_NE(message.find("left as it was before that step"), std::string::npos) << message;
    // Every data call answers the same, without running the step again.
    EXPECT_THROW(
        {
          try {
            host.service.getDatabase();
          } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), message);
            throw;
          }
        },
        schema::UpgradeError);
    EXPECT_FALSE(host.service.upgrade_progress().snapshot()["active"].get<bool>());
  }
  EXPECT_EQ(read_contents(dir.path()), before);

  // Once the cause is gone, the next start finishes the update.
  bridge::Connection::open(dir.path() / "acrewise.db")->exec_script("DROP TRIGGER refuse_s3");
  Host host(dir.path());
  EXPECT_EQ(host.safety.startup_report()["mode"], "ready");
  auto lease = host.service.getDatabase();
  EXPECT_EQ(
      lease->select("SELECT COUNT(*) AS n FROM sales WHERE invoice_number IS NULL").at(0)["n"], 0);
  EXPECT_EQ(lease->select("SELECT MAX(version) AS v FROM _ploverly_schema_steps").at(0)["v"],
            schema::schema_steps().back().version);
}

TEST(SchemaSteps, FilesANewerProgramWroteOrWhoseStepsDifferAreRefusedUntouched) {
  struct Case {
    const char* name;
    const char* change;
    const char* message;
  };
  const Case cases[] = {
      {"newer", "INSERT INTO _ploverly_schema_steps VALUES (999, 'later', 'now', 'x', 0)",
       "last used by a newer version of Ploverly: its records are at version 999"},
      {"changed step", "UPDATE _ploverly_schema_steps SET checksum = 'x' WHERE version = 23",
       "records step 23 (recently deleted records"},
      {"unknown version", "INSERT INTO _ploverly_schema_steps VALUES (7, 'odd', 'now', 'x', 0)",
       "unknown schema version 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    {
      Host host(dir.path());
      host.service.getDatabase()->exec_script(c.change);
    }
    const ordered_json before = read_contents(dir.path());
    {
      Host host(dir.path());
      const json report = host.safety.startup_report();
      EXPECT_EQ(report["mode"], "upgradeFailed");
      const std::string message = report["message"];
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      EXPECT_NE(message.find("The file was not changed."), std::string::npos) << message;
    }
    EXPECT_EQ(read_contents(dir.path()), before);
  }
}

int collect(unsigned type, void* context, void* statement, void*) {
  if (type == SQLITE_TRACE_STMT) {
    const char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql) static_cast<std::vector<std::string>*>(context)->push_back(sql);
    sqlite3_free(const_cast<char*>(sql));
  }
  return 0;
}

// The start of a current file, the runtime upgrades' probes and back-fills included, reads its
// step records and nothing that grows with the records.
TEST(SchemaSteps, ACurrentFileStartsWithoutReadingAnyTableWhole) {
  testing_support::DataDb db;
  {
    auto lease = db.service.getDatabase();
    testing_support::seed_crop_cycle(*lease);
    lease->execute(
        "INSERT INTO deleted_records (id, farm_id, kind, record_id, label, rows_json, links_json, "
        "counts_json, deleted_at) VALUES ('d', 'f', 'task', 't', 'Weed', '{}', '{}', '{}', "
        "'2020-01-01T00:00:00.000Z')");
  }
  db.bridge.close(data::kDatabaseName);

  auto lease = [&] {
    db.bridge.load(data::kDatabaseName);
    return db.bridge.acquire(data::kDatabaseName);
  }();
  std::vector<std::string> statements;
  sqlite3_trace_v2(lease->handle(), SQLITE_TRACE_STMT, collect, &statements);
  upgrade(*lease);
  sqlite3_trace_v2(lease->handle(), 0, nullptr, nullptr);

  ASSERT_FALSE(statements.empty());
  EXPECT_TRUE(lease->select("SELECT id FROM deleted_records").empty()) << "the purge ran";
  // A whole partial index is the rows its condition names: a search, not a scan.
  static const std::regex kScan(R"(^SCAN (\w+)(?: USING (?:COVERING )?INDEX (\w+))?)");
  for (const std::string& sql : statements) {
    SCOPED_TRACE(sql);
    for (const auto& row : lease->select("EXPLAIN QUERY PLAN " + sql)) {
      const std::string detail = row["detail"];
      std::smatch match;
      if (!std::regex_search(detail, match, kScan)) continue;
      if (match[2].matched &&
          !lease
               ->select("SELECT 1 FROM sqlite_master WHERE name = $1 AND sql LIKE '% WHERE %'",
                        json::array({match[2].str()}))
               .empty()) {
        continue;
      }
      // One row per step or per table: bookkeeping, not records.
      const std::string table = match[1];
      EXPECT_TRUE(table == schema::kSchemaStepsTable || table == "sqlite_master" ||
                  table == "sqlite_schema")
          << detail;
    }
  }
}

}  // namespace
