/*
 * Loads lists of migrations into databases in temporary directories and checks what is applied,
 * what is recorded in _ploverly_migrations and which databases are refused. A list must be bound
 * before the load, since loading is what checks and applies it. The load helper does both in a
 * Bridge of its own and turns the outcome into text, while query reopens the same directory in
 * another Bridge, so it sees what was really kept on disk. Tests edit a copy of fixture() to play
 * the part of a later or damaged release of the list.
 */
#include "bridge/migration_runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "tests/test_support.h"

namespace {

using bridge::Migration;
using bridge::MigrationKind;
using nlohmann::json;

constexpr char kDb[] = "sqlite:farm.db";
// The install time and duration differ on each run, so they are reduced to 1 or 0 flags that can
// be compared exactly.
constexpr char kRecordsSql[] =
    "SELECT version, description, installed_on IS NOT NULL AS stamped, success, checksum, "
    "execution_time >= 0 AS timed FROM _ploverly_migrations ORDER BY version";

// Builds a new list on each call, so a test can edit its copy freely. Tests pick entries by index,
// and the "down" entry takes index 2, so version 3 sits at index 3. The "\r\n" ending the first
// script matters to the test that changes line ends, and the second script holds two statements to
// show that a script runs to its end.
std::vector<Migration> fixture() {
  return {
      {1, "create_crops", "CREATE TABLE crops (id TEXT PRIMARY KEY, name TEXT NOT NULL);\r\n",
       MigrationKind::kUp},
      {2, "seed_crops",
       "-- seed\nINSERT INTO crops VALUES ('c1', 'Maize');\nINSERT INTO crops "
       "VALUES ('c2', 'Cassava');",
       MigrationKind::kUp},
      // Down entries are never applied (this one would empty the table).
      {2, "seed_crops", "DELETE FROM crops;", MigrationKind::kDown},
      {3, "create_tasks", "CREATE TABLE tasks (id TEXT PRIMARY KEY);", MigrationKind::kUp},
  };
}

std::string error_of(const std::function<void()>& action) {
  return testing_support::error_of(action, "no error");
}

// Loads `migrations` into a fresh Bridge on `dir`, answering the load's error or "no error".
std::string load(const std::filesystem::path& dir, std::vector<Migration> migrations) {
  // Lives only for this call, so each load in a test starts from a new Bridge and the files in the
  // directory.
  bridge::Bridge bridge(dir);
  bridge.bind_migrations(kDb, std::move(migrations));
  return error_of([&] { bridge.load(kDb); });
}

// Binds no migrations, so this load neither checks nor applies any. That lets a test look into a
// database whose records a bound load has just refused.
nlohmann::ordered_json query(const std::filesystem::path& dir, const std::string& sql) {
  bridge::Bridge bridge(dir);
  bridge.load(kDb);
  return bridge.select(kDb, sql, json::array());
}

TEST(MigrationChecksum, IsSha384OfTheExactBytes) {
  std::string digest = bridge::migration_checksum("abc");
  // The digest is raw bytes, not hex text: 384 bits / 8 = 48.
  ASSERT_EQ(digest.size(), 48u);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  // Splits each byte into two hex digits: 0xcb gives 12 and 11, hence "cb". The byte must be
  // unsigned, because a negative char shifted right would index before the start of kHex.
  for (unsigned char byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  EXPECT_EQ(hex,
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baec"
            "a134c825a7");
  // Line ends count as content, which is why a script saved with other line ends is later taken
  // for a modified one.
  EXPECT_NE(bridge::migration_checksum("a\r\n"), bridge::migration_checksum("a\n"));
}

TEST(MigrationRunner, FirstLoadAppliesAndRecordsEveryUpMigrationOnce) {
  testing_support::TempDir temp;
  ASSERT_EQ(load(temp.path(), fixture()), "no error");

  nlohmann::ordered_json records = query(temp.path(), kRecordsSql);
  ASSERT_EQ(records.size(), 3u);
  const std::vector<Migration> migrations = fixture();
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Records hold applied versions only, so the third record (i = 2) belongs to index 3 of the
    // list, past the "down" entry at index 2.
    const Migration& applied = migrations[i == 2 ? 3 : i];
    SCOPED_TRACE(applied.version);
    EXPECT_EQ(records[i]["version"], applied.version);
    EXPECT_EQ(records[i]["description"], applied.description);
    EXPECT_EQ(records[i]["stamped"], 1);
    EXPECT_EQ(records[i]["success"], 1);
    EXPECT_EQ(records[i]["timed"], 1);
    std::string checksum = bridge::migration_checksum(applied.sql);
    // The checksum column reads back as a JSON array of byte values, so the raw digest is turned
    // into the same form before comparing.
    EXPECT_EQ(records[i]["checksum"],
              json(std::vector<unsigned char>(checksum.begin(), checksum.end())));
  }

  // Later loads, in the same Bridge and in new ones, change nothing.
  std::string before = query(temp.path(), "SELECT * FROM _ploverly_migrations").dump();
  {
    bridge::Bridge bridge(temp.path());
    bridge.bind_migrations(kDb, fixture());
    // Covers three situations in one Bridge: a first load, a load after close, and a load of a
    // database that is already open. Each answers with the database's name.
    bridge.load(kDb);
    bridge.close(kDb);
    bridge.load(kDb);
    EXPECT_EQ(bridge.load(kDb), kDb);
  }
  EXPECT_EQ(load(temp.path(), fixture()), "no error");
  // Compares the install times and durations as well, so even a migration applied again with the
  // same result would show up.
  EXPECT_EQ(query(temp.path(), "SELECT * FROM _ploverly_migrations").dump(), before);
  EXPECT_EQ(query(temp.path(), "SELECT COUNT(*) AS n FROM crops").dump(), R"([{"n":2}])");
}

TEST(MigrationRunner, AppliesOnlyWhatIsPending) {
  testing_support::TempDir temp;
  std::vector<Migration> first_two = fixture();
  // Drops version 3, the last entry, which leaves the tasks table for the second load to create.
  first_two.pop_back();
  ASSERT_EQ(load(temp.path(), first_two), "no error");
  EXPECT_EQ(query(temp.path(), "SELECT name FROM sqlite_master WHERE name = 'tasks'"),
            json::array());
  // Only version 3 may run now: running version 1 again would fail on the existing crops table,
  // and version 2 on the key 'c1'.
  ASSERT_EQ(load(temp.path(), fixture()), "no error");
  EXPECT_EQ(query(temp.path(), "SELECT version FROM _ploverly_migrations").dump(),
            R"([{"version":1},{"version":2},{"version":3}])");
  EXPECT_EQ(query(temp.path(), "SELECT COUNT(*) AS n FROM crops").dump(), R"([{"n":2}])");

  // An applied version the list now holds only as a "down" entry is still listed: nothing is
  // checked or applied for it, and nothing changes.
  std::string before = query(temp.path(), "SELECT * FROM _ploverly_migrations").dump();
  std::vector<Migration> down_only = fixture();
  // Index 1 is the "up" entry of version 2; its "down" twin moves into that place and keeps the
  // version listed.
  down_only.erase(down_only.begin() + 1);
  EXPECT_EQ(load(temp.path(), down_only), "no error");
  EXPECT_EQ(query(temp.path(), "SELECT * FROM _ploverly_migrations").dump(), before);
  EXPECT_EQ(query(temp.path(), "SELECT COUNT(*) AS n FROM crops").dump(), R"([{"n":2}])");
}

// Each case migrates a database fully, then damages its records or alters the list for the next
// load. That load must fail with the given message, leave the database closed and write nothing.
TEST(MigrationRunner, RefusesDatabasesItCannotTrust) {
  struct Case {
    const char* name;
    std::function<void(bridge::Bridge&)> tamper;        // applied to a fully migrated database
    std::function<void(std::vector<Migration>&)> edit;  // applied to the list of the next load
    const char* error;
  };
  // In the first case versions 2 and 3 are both marked as failed and version 1 is gone from the
  // list, yet only 2 is reported. The second case erases indexes 1 and 2, both entries of version
  // 2, since a remaining "down" entry would still count as listed.
  const std::vector<Case> cases = {
      {"dirty rows, lowest first",
       [](bridge::Bridge& b) {
         b.execute(kDb, "UPDATE _ploverly_migrations SET success = FALSE WHERE version >= 2",
                   json::array());
       },
       [](std::vector<Migration>& list) { list.erase(list.begin()); },  // checked before missing
       "migration 2 is partially applied; repair the database before loading it"},
      {"applied but no longer listed", nullptr,
       [](std::vector<Migration>& list) { list.erase(list.begin() + 1, list.begin() + 3); },
       "migration 2 was previously applied but is missing in the resolved migrations"},
      {"line ends changed", nullptr,
       [](std::vector<Migration>& list) {
         list[0].sql = "CREATE TABLE crops (id TEXT PRIMARY KEY, name TEXT NOT NULL);\n";
         // Still pending when the load is refused, so the table it would create must not exist
         // afterwards.
         list.push_back({4, "never_reached", "CREATE TABLE later (x);", MigrationKind::kUp});
       },
       "migration 1 was previously applied but has been modified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir temp;
    ASSERT_EQ(load(temp.path(), fixture()), "no error");
    if (c.tamper) {
      // This Bridge ends with the block, so the tampering is finished before the database is
      // opened again.
      bridge::Bridge bridge(temp.path());
      bridge.load(kDb);
      c.tamper(bridge);
    }
    std::string before = query(temp.path(), "SELECT * FROM _ploverly_migrations").dump();
    std::vector<Migration> list = fixture();
    c.edit(list);

    // Uses a Bridge directly instead of load(), because the next check needs the same one to show
    // that a refused load leaves the database unopened.
    bridge::Bridge bridge(temp.path());
    bridge.bind_migrations(kDb, list);
    EXPECT_EQ(error_of([&] { bridge.load(kDb); }), c.error);
    EXPECT_EQ(error_of([&] { bridge.select(kDb, "SELECT 1", json::array()); }),
              "database sqlite:farm.db not loaded");
    EXPECT_EQ(query(temp.path(), "SELECT * FROM _ploverly_migrations").dump(), before);
    EXPECT_EQ(query(temp.path(), "SELECT name FROM sqlite_master WHERE name = 'later'"),
              json::array());
  }
}

TEST(MigrationRunner, FailingScriptRollsBackAndStopsTheLoad) {
  testing_support::TempDir temp;
  std::vector<Migration> list = fixture();
  // Fails at its third statement, because the seed already holds 'c1'. By then the table half and
  // the row 'c3' have been made, and both must be undone: half is absent and the crops count is
  // still 2.
  list.push_back({4, "broken",
                  "CREATE TABLE half (x);\nINSERT INTO crops VALUES ('c3', 'Yam');\n"
                  "INSERT INTO crops VALUES ('c1', 'Duplicate');",
                  MigrationKind::kUp});
  list.push_back({5, "after_broken", "CREATE TABLE after_broken (x);", MigrationKind::kUp});
  EXPECT_EQ(load(temp.path(), list),
            "while executing migration 4: error returned from database: (code: 1555) UNIQUE "
            "constraint failed: crops.id");
  // The directory was empty, so versions 1 to 3 were applied in the very load that failed. They
  // stay, which shows that a failure undoes its own migration and not the earlier ones.
  EXPECT_EQ(query(temp.path(), "SELECT version FROM _ploverly_migrations").dump(),
            R"([{"version":1},{"version":2},{"version":3}])");
  EXPECT_EQ(
      query(temp.path(), "SELECT name FROM sqlite_master WHERE name IN ('half', 'after_broken')"),
      json::array());
  EXPECT_EQ(query(temp.path(), "SELECT COUNT(*) AS n FROM crops").dump(), R"([{"n":2}])");

  // A syntax error reads the same way; fixing the script lets the next load finish.
  list[4].sql = "CREATE TABLE half (x;";
  EXPECT_EQ(load(temp.path(), list),
            "while executing migration 4: error returned from database: (code: 1) near \";\": "
            "syntax error");
  list[4].sql = "CREATE TABLE half (x);";
  EXPECT_EQ(load(temp.path(), list), "no error");
  EXPECT_EQ(query(temp.path(), "SELECT COUNT(*) AS n FROM _ploverly_migrations").dump(),
            R"([{"n":5}])");
}

}  // namespace
