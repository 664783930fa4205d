// A database file that cannot be used is set aside, never overwritten, and nothing creates a new
// one until the user chooses: restore a backup, import, or start empty. Covers files that are
// not databases, truncated ones, another application's database and an unusable folder.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "bridge/bridge.h"
#include "bridge/connection.h"
#include "data/database_service.h"
#include "data/safety/data_safety.h"
#include "schema/migrations.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::error_of;
using testing_support::read_file;

constexpr char kRecoveryText[] = "The database needs your decision first";

// One run of the host on `dir`: bridge, data service and the data-safety services.
struct HostRun {
  explicit HostRun(const fs::path& dir) : bridge(dir), service(bridge) {
    bridge.bind_migrations(data::kDatabaseName, schema::versioned_migrations());
    safety = std::make_unique<data::DataSafety>(service, dir, schema::versioned_migrations(), "0");
    safety->check_at_start();
  }
  json users() { return service.getDatabase()->select("SELECT id FROM users ORDER BY id"); }
  void add_user(const std::string& id) {
    service.getDatabase()->execute(
        "INSERT INTO users (id, email, full_name, created_at, updated_at) "
        "VALUES ($1, $2, $1, 'x', 'x')",
        json::array({id, id + "@example.com"}));
  }

  bridge::Bridge bridge;
  data::DatabaseService service;
  std::unique_ptr<data::DataSafety> safety;
};

void write(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

fs::path only_damaged_file(const fs::path& dir) {
  fs::path found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("acrewise.db.damaged-") && !name.ends_with("-wal") &&
        !name.ends_with("-shm")) {
      EXPECT_TRUE(found.empty()) << "two damaged files";
      found = entry.path();
    }
  }
  return found;
}

// A real database of this application with alice in it, closed; its bytes.
std::string good_database(const fs::path& dir) {
  {
    HostRun run(dir);
    run.add_user("alice");
  }
  return read_file(dir / "acrewise.db");
}

TEST(DamagedFile, SetAsideUntouchedAndNothingCreatedUntilChosen) {
  testing_support::TempDir scratch;
  const std::string good = good_database(scratch.path());
  std::string foreign;
  {
    fs::path file = scratch.path() / "other.db";
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('mine')", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
    foreign = read_file(file);
  }
  // Another application's, with tables of the same names as ours.
  std::string look_alike;
  {
    fs::path file = scratch.path() / "look-alike.db";
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE users (handle TEXT); CREATE TABLE farms (acres REAL); "
                 "INSERT INTO users VALUES ('theirs')",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    look_alike = read_file(file);
  }
  // Header and schema intact, the last pages (the newest rows) overwritten: only the whole-file
  // check, which runs after start, sees it.
  std::string damaged_pages = good;
  std::fill(damaged_pages.end() - 8192, damaged_pages.end(), '\x5a');
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"text file", std::string(5000, 'A'), "file is not a database"},
      {"truncated", good.substr(0, good.size() / 2), ""},
      {"header only", good.substr(0, 100), ""},
      {"another application's database", foreign, "another application's database"},
      {"another application's users and farms", look_alike, "another application's database"},
      {"damaged pages", damaged_pages, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    write(dir.path() / "acrewise.db", c.bytes);
    write(dir.path() / "acrewise.db-wal", "log");
    HostRun run(dir.path());

    // The first data call waits for the whole-file check and is refused, never writes.
    EXPECT_NE(error_of([&] { run.service.getDatabase(); }).find(kRecoveryText), std::string::npos);
    json state = run.safety->startup().report();
    EXPECT_EQ(state["mode"], "recovery");
    EXPECT_NE(state["reason"].get<std::string>().find(c.reason), std::string::npos) << state;
    fs::path aside = only_damaged_file(dir.path());
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(state["damagedFile"], aside.filename().string());
    EXPECT_EQ(read_file(aside), c.bytes);
    EXPECT_EQ(read_file(fs::path(aside) += "-wal"), "log");
    EXPECT_FALSE(fs::exists(dir.path() / "acrewise.db-wal"));

    // Neither data operations nor the backup worker bring a new file into being.
    EXPECT_NE(error_of([&] { run.service.getDatabase(); }).find(kRecoveryText), std::string::npos);
    run.safety->backup_if_changed();
    EXPECT_FALSE(fs::exists(dir.path() / "acrewise.db"));

    run.safety->start_empty();
    EXPECT_EQ(run.users(), json::array());
    EXPECT_EQ(run.safety->startup().report()["mode"], "ready");
  }
}

TEST(DamagedFile, HealthyMissingAndEmptyFilesOpenAsUsual) {
  testing_support::TempDir scratch;
  const std::string good = good_database(scratch.path());
  for (const auto& [what, bytes] :
       {std::pair<const char*, std::optional<std::string>>{"ours", good},
        {"missing", std::nullopt},
        {"empty", std::string()}}) {
    SCOPED_TRACE(what);
    testing_support::TempDir dir;
    if (bytes) write(dir.path() / "acrewise.db", *bytes);
    HostRun run(dir.path());
    EXPECT_EQ(run.safety->startup().report(), json({{"mode", "ready"}}));
    EXPECT_TRUE(only_damaged_file(dir.path()).empty());
    EXPECT_NO_THROW(run.users());
  }
}

TEST(DamagedFile, RestoreOfTheNewestBackupBringsTheDataBack) {
  testing_support::TempDir dir;
  std::string backup;
  {
    HostRun run(dir.path());
    run.add_user("alice");
    backup = run.safety->backup_now().name;
  }
  write(dir.path() / "acrewise.db", std::string(4096, '\0') + "garbage");
  fs::remove(dir.path() / "acrewise.db-wal");
  fs::remove(dir.path() / "acrewise.db-shm");

  HostRun run(dir.path());
  ASSERT_EQ(run.safety->startup().report()["mode"], "recovery");
  ASSERT_EQ(run.safety->backups().list().at(0).name, backup);
  run.safety->restore_backup(backup);
  EXPECT_EQ(run.safety->startup().report()["mode"], "ready");
  EXPECT_EQ(run.users(), json::parse(R"([{"id": "alice"}])"));
  // The backup itself is left as it was, still restorable.
  EXPECT_EQ(run.safety->backups().list().at(0).name, backup);
}

TEST(DamagedFile, UnusableFolderIsReportedNotCrashedOn) {
  testing_support::TempDir scratch;
  write(scratch.path() / "not-a-folder", "x");
  HostRun run(scratch.path() / "not-a-folder" / "data");
  json state = run.safety->startup().report();
  EXPECT_EQ(state["mode"], "readOnly");
  const std::string message = state["message"];
  EXPECT_NE(message.find("cannot keep your records there"), std::string::npos) << message;
  EXPECT_EQ(error_of([&] { run.service.getDatabase(); }), message);
  // "Start empty" cannot help a folder that takes no files.
  run.safety->start_empty();
  EXPECT_EQ(error_of([&] { run.service.getDatabase(); }), message);
}

TEST(DamagedFile, MigrationRunnerLeavesAnotherApplicationsFileAlone) {
  testing_support::TempDir dir;
  fs::path file = dir.path() / "acrewise.db";
  {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes (body TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  // Straight to the bridge, as the page's own load would go.
  bridge::Bridge bridge(dir.path());
  bridge.bind_migrations(data::kDatabaseName, schema::versioned_migrations());
  EXPECT_NE(
      error_of([&] { bridge.load(data::kDatabaseName); }).find("belongs to another application"),
      std::string::npos);
  auto connection = bridge::Connection::open(file);
  EXPECT_EQ(connection->select("SELECT name FROM sqlite_master WHERE type = 'table'"),
            nlohmann::ordered_json::parse(R"([{"name": "notes"}])"));
}

}  // namespace
