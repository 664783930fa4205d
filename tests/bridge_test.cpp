/*
 * Runs SQL through the bridge against real SQLite files and compares results and error messages as
 * exact text. A database must be loaded by its url first; execute and select then take a statement
 * with a JSON array of values, and after a close the same name is refused until it is loaded
 * again. The fixture supplies one loaded database with a parent and a child table, while tests
 * about urls, broken files and permissions build bridges of their own. Calls for one name share a
 * connection, which is why transactions, leases and cached statements carry over from one call to
 * the next.
 */
#include "bridge/bridge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/errors.h"
#include "bridge/transaction.h"
#include "tests/test_support.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The url is the key for every call and also names the file: the part after "sqlite:" is resolved
// inside the data folder, here to data_dir_ / "test.db".
constexpr char kDb[] = "sqlite:test.db";

// Runs `action` and answers the exception text, or "no error".
std::string error_of(const std::function<void()>& action) {
  return testing_support::error_of(action, "no error");
}

// The schema carries one constraint of each kind the tests provoke: primary key, UNIQUE, NOT NULL,
// CHECK and a cascading foreign key. A change to a table or column name here also changes the
// error texts expected below.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bridge_.load(kDb);
    bridge_.execute(kDb,
                    "CREATE TABLE farms (id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE, "
                    "acres REAL CHECK (acres >= 0))",
                    json::array());
    bridge_.execute(kDb,
                    "CREATE TABLE fields (id INTEGER PRIMARY KEY, farm_id TEXT NOT NULL "
                    "REFERENCES farms (id) ON DELETE CASCADE, label TEXT)",
                    json::array());
  }

  // A table name cannot be bound as a parameter, so it is joined into the statement; callers pass
  // fixed names. The count goes through the bridge itself and therefore needs kDb to be loaded.
  std::int64_t count(const std::string& table) {
    return bridge_.select(kDb, "SELECT COUNT(*) AS n FROM " + table, json::array())[0]["n"]
        .get<std::int64_t>();
  }

  // The order of these three members matters. Each is built from the one before it, and
  // destruction runs backwards, so the bridge closes its files before the temporary folder is
  // removed.
  testing_support::TempDir temp_;
  // Neither "missing" nor "data" exists beforehand, so the load in SetUp has to create both
  // levels.
  std::filesystem::path data_dir_ = temp_.path() / "missing" / "data";
  bridge::Bridge bridge_{data_dir_};
};

TEST_F(BridgeTest, LoadCreatesFolderAndWalFileWithForeignKeysOn) {
  EXPECT_TRUE(std::filesystem::is_regular_file(data_dir_ / "test.db"));
  // The -wal file is there because the connection is still open; SQLite normally removes it when
  // the last connection closes.
  EXPECT_TRUE(std::filesystem::exists(data_dir_ / "test.db-wal"));
  EXPECT_EQ(bridge_.path_of(kDb), data_dir_ / "test.db");
  EXPECT_EQ(bridge_.select(kDb, "PRAGMA journal_mode", json::array()).dump(),
            R"([{"journal_mode":"wal"}])");
  // SQLite keeps this setting per connection and not in the file, so it has to be switched on at
  // each opening.
  EXPECT_EQ(bridge_.select(kDb, "PRAGMA foreign_keys", json::array()).dump(),
            R"([{"foreign_keys":1}])");
  // A second load answers the same name and keeps the same connection (and its data).
  bridge_.execute(kDb, "INSERT INTO farms (id, name) VALUES ($1, $2)", json{"f1", "North"});
  EXPECT_EQ(bridge_.load(kDb), kDb);
  EXPECT_EQ(count("farms"), 1);

  // Foreign keys are enforced and cascade.
  bridge_.execute(kDb, "INSERT INTO fields (farm_id, label) VALUES ($1, $2)", json{"f1", "A"});
  EXPECT_EQ(error_of([&] {
              bridge_.execute(kDb, "INSERT INTO fields (farm_id) VALUES ($1)", json{"nope"});
            }),
            "error returned from database: (code: 787) FOREIGN KEY constraint failed");
  // execute answers the pair [rows affected, last insert id]. The cascade also removes a field,
  // but SQLite leaves rows deleted by foreign key actions out of the count, so it stays 1. The id
  // is still that of the last successful insert, since a delete does not touch it.
  EXPECT_EQ(bridge_.execute(kDb, "DELETE FROM farms WHERE id = $1", json{"f1"}), json({1, 1}));
  EXPECT_EQ(count("fields"), 0);
}

// Each case binds one value, stores it in a column of a given type and reads back both the value
// and its storage class. This pins two conversions at once: JSON kind to bound value, and bound
// value to what the column's affinity makes of it.
TEST_F(BridgeTest, BindsByJsonKindAndReturnsByStorageClass) {
  bridge_.execute(kDb,
                  "CREATE TABLE kinds (i INTEGER, r REAL, t TEXT, b BOOLEAN, d DATE, n NUMERIC, "
                  "x)",
                  json::array());
  struct Case {
    const char* column;
    json bound;
    const char* returned;  // the row as the page receives it
  };
  // JSON numbers are bound as floating point, and the column decides the rest. An INTEGER column
  // turns 5.0 back into 5 but has to keep 1.5 as real; a TEXT column stores 5 as "5.0"; the
  // untyped column x leaves even a whole number real. Booleans, arrays and objects are stored as
  // their JSON text. Text that looks like SQL or like a parameter stays plain data.
  const std::vector<Case> cases = {
      {"i", 5, R"({"v":5,"type":"integer"})"},
      {"r", 5, R"({"v":5.0,"type":"real"})"},
      {"i", 5.0, R"({"v":5,"type":"integer"})"},
      {"i", 1.5, R"({"v":1.5,"type":"real"})"},
      {"n", 42, R"({"v":42,"type":"integer"})"},
      {"r", "2.5", R"({"v":2.5,"type":"real"})"},
      {"i", "7", R"({"v":7,"type":"integer"})"},
      {"t", 5, R"({"v":"5.0","type":"text"})"},
      {"b", 1, R"({"v":1,"type":"integer"})"},
      {"d", "2024-03-01", R"({"v":"2024-03-01","type":"text"})"},
      {"x", true, R"({"v":"true","type":"text"})"},
      {"x", false, R"({"v":"false","type":"text"})"},
      {"x", json::array({1, "a"}), R"({"v":"[1,\"a\"]","type":"text"})"},
      {"x", json{{"k", 1}}, R"({"v":"{\"k\":1}","type":"text"})"},
      {"x", nullptr, R"({"v":null,"type":"null"})"},
      {"x", -9007199254740992LL, R"({"v":-9.007199254740992e+15,"type":"real"})"},
      {"x", "Ω 🌱 ünïcode", R"({"v":"Ω 🌱 ünïcode","type":"text"})"},
      {"t", "'); DROP TABLE kinds; --", R"({"v":"'); DROP TABLE kinds; --","type":"text"})"},
      {"t", "$1 ? :name %s \\", R"({"v":"$1 ? :name %s \\","type":"text"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " <- " + c.bound.dump());
    std::string column = c.column;
    // The extra array makes the value one parameter even when it is itself an array; passed bare,
    // [1,"a"] would count as two values.
    json result = bridge_.execute(kDb, "INSERT INTO kinds (" + column + ") VALUES ($1)",
                                  json::array({c.bound}));
    // result[1] is the rowid of the insert just made, so the query finds exactly that row. typeof
    // separates cases the value alone could blur, such as 5 as integer and 5.0 as real.
    ordered_json rows = bridge_.select(
        kDb,
        "SELECT " + column + " AS v, typeof(" + column + ") AS type FROM kinds WHERE rowid = $1",
        json::array({result[1]}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].dump(), c.returned);
  }

  // Text with an embedded NUL survives in full.
  std::string with_nul("a\0b", 3);
  // The explicit length 3 keeps the "b"; anything that measured the text up to its first NUL would
  // store only "a". This is also row 20, after the 19 cases, which gives the count expected below.
  bridge_.execute(kDb, "INSERT INTO kinds (t) VALUES ($1)", json::array({with_nul}));
  EXPECT_EQ(bridge_.select(kDb, "SELECT t FROM kinds WHERE rowid = last_insert_rowid()",
                           json::array())[0]["t"],
            with_nul);
  // BLOBs come back as byte values; aggregates as numbers.
  EXPECT_EQ(bridge_
                .select(kDb, "SELECT x'00ff10' AS blob, x'' AS empty, COUNT(*) AS n FROM kinds",
                        json::array())
                .dump(),
            R"([{"blob":[0,255,16],"empty":[],"n":20}])");
}

TEST_F(BridgeTest, RowsKeepColumnOrderAndParametersGoByNumber) {
  // The aliases are not in alphabetical order, so a result type that sorts its keys would fail
  // here.
  EXPECT_EQ(bridge_.select(kDb, "SELECT 1 AS zeta, 2 AS alpha, 3 AS mid", json::array()).dump(),
            R"([{"zeta":1,"alpha":2,"mid":3}])");
  // Duplicate names: one key, first position, later value.
  EXPECT_EQ(bridge_.select(kDb, "SELECT 1 AS a, 2 AS b, 3 AS a", json::array()).dump(),
            R"([{"a":3,"b":2}])");
  // $k takes the k-th value wherever it appears, and may repeat; missing values read NULL.
  EXPECT_EQ(
      bridge_.select(kDb, "SELECT $2 AS second, $1 AS first, $2 AS again", json{"x", "y"}).dump(),
      R"([{"second":"y","first":"x","again":"y"}])");
  // A bare ? takes the number after the highest one used so far. After ?2 that is 3, and the first
  // value goes unused. The results read 2.0 and 3.0 because numbers are bound as floating point
  // and no column converts them.
  EXPECT_EQ(bridge_.select(kDb, "SELECT ?2 AS b, ? AS c", json{1, 2, 3}).dump(),
            R"([{"b":2.0,"c":3.0}])");
  // Too few values are filled up with NULL. Too many are an error, as the code 25 cases in
  // ErrorTexts show.
  EXPECT_EQ(bridge_.select(kDb, "SELECT $1 AS a, $2 AS b", json{"only"}).dump(),
            R"([{"a":"only","b":null}])");

  EXPECT_EQ(bridge_.select(kDb, "SELECT * FROM farms WHERE id = $1", json{"none"}), json::array());
  // A text with only a comment holds no statement to run, and this counts as an empty result, not
  // as an error.
  EXPECT_EQ(bridge_.select(kDb, "-- nothing to run", json::array()), json::array());
}

TEST_F(BridgeTest, ExecuteReportsRowsAffectedAndLastInsertId) {
  bridge_.execute(kDb, "INSERT INTO farms (id, name) VALUES ($1, $2)", json{"f1", "North"});
  EXPECT_EQ(bridge_.execute(kDb, "INSERT INTO fields (farm_id) VALUES ($1)", json{"f1"}),
            json({1, 1}));
  // Two rows in one statement: the count covers both, the id is that of the last one.
  EXPECT_EQ(
      bridge_.execute(kDb, "INSERT INTO fields (id, farm_id) VALUES (7, $1), (8, $1)", json{"f1"}),
      json({2, 8}));
  // The rows are the field inserted first and those with ids 7 and 8.
  EXPECT_EQ(
      bridge_.execute(kDb, "UPDATE fields SET label = $1 WHERE farm_id = $2", json{"x", "f1"})[0],
      3);
  // No farm matches, so nothing changes, yet the id stays 8 because only inserts move it.
  EXPECT_EQ(bridge_.execute(kDb, "UPDATE farms SET name = $1 WHERE id = $2", json{"x", "none"}),
            json({0, 8}));
  // Statements that change nothing report 0, not the previous statement's count.
  bridge_.execute(kDb, "DELETE FROM fields WHERE id = 7", json::array());
  // SQLite's own change counter still holds 1 from the DELETE above, since a SELECT does not reset
  // it. The bridge must not pass that number on.
  EXPECT_EQ(bridge_.execute(kDb, "SELECT * FROM fields", json::array())[0], 0);
  EXPECT_EQ(bridge_.execute(kDb, "CREATE TABLE extra (a)", json::array())[0], 0);
}

TEST_F(BridgeTest, ErrorTexts) {
  // The one stored farm is what the two UNIQUE cases collide with: "North" by name, "f1" by id.
  bridge_.execute(kDb, "INSERT INTO farms (id, name) VALUES ($1, $2)", json{"f1", "North"});
  struct Case {
    const char* db;
    const char* query;
    json values;
    const char* error;
  };
  // The codes are SQLite's extended ones, with the general code in the low byte: 787 is 3 * 256 +
  // 19, where 19 stands for any constraint failure. In the NOT NULL case the second value is
  // missing and so reads NULL. The check for a second statement looks past empty statements and
  // comments, which is why ";; -- c" does not hide the DELETE.
  const std::vector<Case> cases = {
      {"sqlite:other.db", "SELECT 1", json::array(), "database sqlite:other.db not loaded"},
      {kDb, "SELEC 1", json::array(),
       R"(error returned from database: (code: 1) near "SELEC": syntax error)"},
      {kDb, "SELECT nope FROM farms", json::array(),
       "error returned from database: (code: 1) no such column: nope"},
      {kDb, "SELECT * FROM missing", json::array(),
       "error returned from database: (code: 1) no such table: missing"},
      {kDb, "INSERT INTO farms (id, name) VALUES ($1, $2)", json{"f2", "North"},
       "error returned from database: (code: 2067) UNIQUE constraint failed: farms.name"},
      {kDb, "INSERT INTO farms (id, name) VALUES ($1, $2)", json{"f1", "South"},
       "error returned from database: (code: 1555) UNIQUE constraint failed: farms.id"},
      {kDb, "INSERT INTO farms (id, name, acres) VALUES ($1, $2, $3)", json{"f3", "S", -1},
       "error returned from database: (code: 275) CHECK constraint failed: acres >= 0"},
      {kDb, "INSERT INTO farms (id, name) VALUES ($1, $2)", json{"f4"},
       "error returned from database: (code: 1299) NOT NULL constraint failed: farms.name"},
      {kDb, "INSERT INTO fields (farm_id) VALUES ($1)", json{"ghost"},
       "error returned from database: (code: 787) FOREIGN KEY constraint failed"},
      {kDb, "SELECT $1", json{1, 2},
       "error returned from database: (code: 25) column index out of range"},
      {kDb, "SELECT 1", json{1},
       "error returned from database: (code: 25) column index out of range"},
      {kDb, "SELECT $1", json{{"a", 1}}, "invalid values: expected an array of parameter values"},
      {kDb, "SELECT $1", "text", "invalid values: expected an array of parameter values"},
      {kDb, "SELECT 1; DROP TABLE farms", json::array(), "only one statement per call is allowed"},
      {kDb, "SELECT 1;; -- c\n DELETE FROM farms", json::array(),
       "only one statement per call is allowed"},
      {kDb, "SELECT :name", json{1},
       "unsupported parameter :name: use numbered parameters $1, $2, ..."},
      {kDb, "SELECT $abc", json{1},
       "unsupported parameter $abc: use numbered parameters $1, $2, ..."},
  };
  // Both entry points must answer with the same text. The failing inserts store nothing, so each
  // case can run twice and does not disturb the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(error_of([&] { bridge_.execute(c.db, c.query, c.values); }), c.error);
    EXPECT_EQ(error_of([&] { bridge_.select(c.db, c.query, c.values); }), c.error);
  }
  // Nothing above ran a second statement or left a statement half-done.
  EXPECT_EQ(count("farms"), 1);
  // A comment after the semicolon is not a second statement. The unnamed column takes its own
  // text, "1", as key.
  EXPECT_EQ(bridge_.select(kDb, "SELECT 1; -- trailing comment", json::array()).dump(),
            R"([{"1":1}])");
  // No failure above may leave the shared connection inside an open transaction, since later calls
  // would then silently join it.
  EXPECT_FALSE(bridge_.acquire(kDb)->in_transaction());
}

TEST(BridgeUrl, RefusesOtherFormsAndPathsOutsideTheDataFolder) {
  testing_support::TempDir temp;
  bridge::Bridge bridge(temp.path() / "data");
  // These fail on form alone: no scheme, no file name, a different scheme, the scheme in capitals,
  // or a path that ends in a slash.
  const std::vector<std::string> invalid = {
      "acrewise.db", "sqlite", "sqlite:", "postgres://h/db", "SQLITE:x.db", "sqlite:dir/"};
  for (const std::string& db : invalid) {
    SCOPED_TRACE(db);
    EXPECT_EQ(error_of([&] { bridge.load(db); }), "invalid connection url: " + db);
  }
  // The length 10 carries the NUL and the "b" into the string, so the url is refused as a whole
  // and not shortened to the valid-looking "sqlite:a".
  EXPECT_EQ(error_of([&] { bridge.load(std::string("sqlite:a\0b", 10)); }),
            "invalid connection url: sqlite:a");  // the text stops at the NUL
  // These are well formed but resolve outside the folder. "a/../../x.db" goes down one level and
  // up two, which ends beside the data folder; "//x.db" is an absolute path.
  const std::vector<std::string> escaping = {"sqlite:../x.db", "sqlite:/tmp/x.db", "sqlite://x.db",
                                             "sqlite:a/../../x.db", "sqlite:.."};
  for (const std::string& db : escaping) {
    SCOPED_TRACE(db);
    EXPECT_EQ(
        error_of([&] { bridge.load(db); }),
        "invalid connection url: " + db + " (the database file must be inside the data folder)");
    // A refused load must not leave the name registered.
    EXPECT_EQ(error_of([&] { bridge.execute(db, "SELECT 1", json::array()); }),
              "database " + db + " not loaded");
  }
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "x.db"));
  // The path is checked before anything is created, so even the data folder does not exist after
  // ten or more refusals.
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "data"));

  // A sub-folder inside the data folder is fine and is created.
  EXPECT_EQ(bridge.load("sqlite:sub/./inner.db"), "sqlite:sub/./inner.db");
  // load answers the url exactly as given, while on disk the "./" step disappears.
  EXPECT_TRUE(std::filesystem::exists(temp.path() / "data" / "sub" / "inner.db"));
}

TEST(BridgeLoadFailure, RegistersNothing) {
  testing_support::TempDir temp;
  {
    // The inner block closes the stream, so all 4096 bytes are on disk before the bridge opens the
    // file.
    std::ofstream garbage(temp.path() / "broken.db", std::ios::binary);
    garbage << std::string(4096, 'x');
  }
  bridge::Bridge bridge(temp.path());
  // SQLite itself can open such a file without complaint and fail only at the first read. Here the
  // error has to come from load, before the name is registered.
  EXPECT_EQ(error_of([&] { bridge.load("sqlite:broken.db"); }),
            "error returned from database: (code: 26) file is not a database");
  EXPECT_EQ(error_of([&] { bridge.select("sqlite:broken.db", "SELECT 1", json::array()); }),
            "database sqlite:broken.db not loaded");
}

TEST_F(BridgeTest, PageTransactionsBracketStatements) {
  // The three statements are separate calls, and the transaction spans them only because they
  // reach the same connection.
  bridge_.execute(kDb, "BEGIN TRANSACTION", json::array());
  bridge_.execute(kDb, "INSERT INTO farms (id, name) VALUES ($1, $2)", json{"f1", "A"});
  // The count sees the uncommitted row for the same reason.
  EXPECT_EQ(count("farms"), 1);
  bridge_.execute(kDb, "ROLLBACK", json::array());
  EXPECT_EQ(count("farms"), 0);

  bridge_.execute(kDb, "BEGIN TRANSACTION", json::array());
  bridge_.execute(kDb, "INSERT INTO farms (id, name) VALUES ($1, $2)", json{"f1", "A"});
  bridge_.execute(kDb, "COMMIT", json::array());
  // Closing and loading again makes the count read what was committed to the file, not the state
  // of the old connection.
  bridge_.close(kDb);
  bridge_.load(kDb);
  EXPECT_EQ(count("farms"), 1);
}

TEST_F(BridgeTest, CloseUnregistersAndWaitsForOpenLeases) {
  bridge::Lease lease = bridge_.acquire(kDb);
  // The lease is still held here, and close answers true all the same. It does so for a name that
  // was not loaded, too.
  EXPECT_TRUE(bridge_.close(kDb));
  EXPECT_TRUE(bridge_.close(std::string("sqlite:never.db")));
  EXPECT_EQ(error_of([&] { bridge_.select(kDb, "SELECT 1", json::array()); }),
            "database sqlite:test.db not loaded");
  // The leased connection stays usable until the lease ends.
  lease->execute("INSERT INTO farms (id, name) VALUES ($1, $2)", json{"f1", "A"});
  // The name can be loaded again while the old lease is alive. The row written through the lease
  // was committed on its own, so the count finds it.
  EXPECT_EQ(bridge_.load(kDb), kDb);
  EXPECT_EQ(count("farms"), 1);
  // Without a name, close also covers kDb, as the refusal below shows.
  EXPECT_TRUE(bridge_.close(std::nullopt));
  EXPECT_EQ(error_of([&] { bridge_.select(kDb, "SELECT 1", json::array()); }),
            "database sqlite:test.db not loaded");
}

TEST_F(BridgeTest, StatementCacheSurvivesEvictionSchemaChangesAndFailures) {
  // More distinct statements than the cache holds, then the first ones again.
  for (int round = 0; round < 2; ++round) {
    // Each number makes a different statement text. In the second round a text may have left the
    // cache or still be in it, and the value must be right in both cases.
    for (int i = 0; i < 100; ++i) {
      EXPECT_EQ(bridge_.select(kDb, "SELECT " + std::to_string(i) + " AS v", json::array())[0]["v"],
                i);
    }
  }
  // A cached SELECT * sees a column added after it was prepared.
  const std::string query = "SELECT * FROM farms";
  bridge_.execute(kDb, "INSERT INTO farms (id, name) VALUES ($1, $2)", json{"f1", "A"});
  // The columns are id, name and acres; the added one makes four below.
  EXPECT_EQ(bridge_.select(kDb, query, json::array())[0].size(), 3u);
  bridge_.execute(kDb, "ALTER TABLE farms ADD COLUMN notes TEXT", json::array());
  EXPECT_EQ(bridge_.select(kDb, query, json::array())[0].size(), 4u);
  // ... and a column renamed since, though the count stays the same.
  bridge_.execute(kDb, "ALTER TABLE farms RENAME COLUMN notes TO remarks", json::array());
  // The renaming leaves four columns, so a cache that compared only the number of columns would
  // still answer with the old key "notes".
  const auto renamed = bridge_.select(kDb, query, json::array())[0];
  EXPECT_TRUE(renamed.contains("remarks") && !renamed.contains("notes")) << renamed.dump();
  // A failed step leaves the cached statement reusable, with no stale binding.
  const std::string insert = "INSERT INTO farms (id, name) VALUES ($1, $2)";
  // The id f1 exists already. The next line runs the same text with a new id, which works only if
  // the failed statement was reset.
  EXPECT_NE(error_of([&] { bridge_.execute(kDb, insert, json{"f1", "B"}); }), "no error");
  EXPECT_EQ(bridge_.execute(kDb, insert, json{"f2", "B"})[0], 1);
  // One value for two parameters: the name reads NULL and its NOT NULL constraint refuses the row,
  // so f1 and f2 are the only farms.
  EXPECT_NE(error_of([&] { bridge_.execute(kDb, insert, json{"f3"}); }), "no error");
  EXPECT_EQ(count("farms"), 2);
}

TEST_F(BridgeTest, ConcurrentCallersShareOneConnectionSafely) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 100;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  // Every row the threads insert refers to this farm, so it has to exist before they start.
  bridge_.execute(kDb, "INSERT INTO farms (id, name) VALUES ($1, $2)", json{"f", "F"});
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has a label of its own, "a" to "d". One array serves both statements: the
      // insert uses both values, the count only $2.
      const json label = json::array({"f", std::string(1, static_cast<char>('a' + t))});
      try {
        for (int i = 0; i < kPerThread; ++i) {
          if (t == 0 && i % 10 == 0) {
            // A data operation holding the connection for a guarded multi-row write.
            bridge::Lease lease = bridge_.acquire(kDb);
            // Declared after the lease and so destroyed before it: the transaction ends while the
            // connection is still held. The lease itself ends with this block, before the thread
            // calls the bridge again and needs the connection there.
            bridge::Transaction transaction(*lease);
            lease->execute("INSERT INTO fields (farm_id, label) VALUES ($1, $2)", json{"f", "tx"});
            lease->execute("INSERT INTO fields (farm_id, label) VALUES ($1, $2)", json{"f", "tx"});
            transaction.commit();
          }
          bridge_.execute(kDb, "INSERT INTO fields (farm_id, label) VALUES ($1, $2)", label);
          ordered_json rows =
              bridge_.select(kDb, "SELECT COUNT(*) AS n FROM fields WHERE label = $2", label);
          // Nobody else writes this label, so after i + 1 inserts the thread must see exactly i +
          // 1 rows, however the others interleave.
          if (rows[0]["n"].get<int>() != i + 1) ++failures;
        }
      } catch (const std::exception&) {
        // An exception that left the thread function would end the whole test program, so it
        // becomes a counted failure.
        ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // 4 * 100 single inserts, plus two rows for each of the ten transactions of thread 0 (i = 0, 10,
  // ... 90): 420 in all.
  EXPECT_EQ(count("fields"), kThreads * kPerThread + 2 * (kPerThread / 10));
}

// The page's SQL once wrote files anywhere the user could, a copy of every hash included.
TEST_F(BridgeTest, StatementsNamingOtherFilesAreRefused) {
  bridge_.execute(kDb, "INSERT INTO farms (id, name) VALUES ('f1', 'North')", json::array());
  const auto outside = temp_.path() / "outside.db";
  const std::string refused =
      "error returned from database: (code: 23) statements that name another file (ATTACH, "
      "DETACH, VACUUM INTO, directory pragmas) are not allowed";
  // The list covers a literal path outside the folder, one inside it, and paths known only when
  // the statement runs: bound, joined from two pieces, or built from character codes. Staying
  // inside the data folder does not help a statement; naming a file at all is enough for the
  // refusal.
  for (const std::string& sql :
       {"ATTACH DATABASE '" + outside.string() + "' AS x",
        "ATTACH '" + (data_dir_ / "inside.db").string() + "' AS x",
        "VACUUM INTO '" + outside.string() + "'", std::string("DETACH DATABASE main"),
        "PRAGMA temp_store_directory = '" + temp_.path().string() + "'",
        // The authorizer sees no name for these, which once let them through.
        std::string("ATTACH $1 AS x"),
        "ATTACH ('" + outside.parent_path().string() + "/' || 'outside.db') AS x",
        "ATTACH char(" +
            [&] {
              // Spells the path as character codes for SQL's char(): "/tmp" becomes
              // 47,116,109,112. The unsigned type keeps bytes above 127 from turning negative.
              std::string codes;
              for (unsigned char c : outside.string()) {
                if (!codes.empty()) codes += ',';
                codes += std::to_string(c);
              }
              return codes;
            }() +
            ") AS x",
        std::string("DETACH $1"), std::string("VACUUM INTO $1")}) {
    // Values go along only where $1 occurs; otherwise the call could fail for having too many
    // values and not with the refusal expected here.
    const json values =
        sql.find("$1") != std::string::npos ? json::array({outside.string()}) : json::array();
    EXPECT_EQ(error_of([&] { bridge_.execute(kDb, sql, values); }), refused) << sql;
    EXPECT_EQ(error_of([&] { bridge_.select(kDb, sql, values); }), refused) << sql;
  }
  // The statements must be stopped before SQLite creates a file, not merely answered with an
  // error.
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_FALSE(std::filesystem::exists(data_dir_ / "inside.db"));
  // Plain VACUUM names no file and still works, as does everything else afterwards.
  EXPECT_EQ(error_of([&] { bridge_.execute(kDb, "VACUUM", json::array()); }), "no error");
  EXPECT_EQ(count("farms"), 1);
}

TEST(BridgeFiles, FolderAndDatabaseAreOwnerOnly) {
  // The mask 07777 also covers the setuid, setgid and sticky bits, so a stray one fails the
  // comparison. A missing file gives 0 and fails as well.
  auto mode = [](const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0u;
  };
  testing_support::TempDir temp;
  const auto data = temp.path() / "new" / "data";
  // An older version left this database readable by everyone.
  const auto old_dir = temp.path() / "old";
  std::filesystem::create_directories(old_dir);
  {
    // The inner block destroys this bridge, so the file is closed before its mode is changed and
    // it is opened anew.
    bridge::Bridge old(old_dir);
    old.load("sqlite:old.db");
  }
  ::chmod((old_dir / "old.db").c_str(), 0644);

  bridge::Bridge fresh(data);
  fresh.load(kDb);
  // A write makes sure the -wal and -shm files exist. They can hold the same rows as the database
  // and need the same mode; they are checked while the connection is open.
  fresh.execute(kDb, "CREATE TABLE t (a)", json::array());
  EXPECT_EQ(mode(data), 0700u);
  for (const char* name : {"test.db", "test.db-wal", "test.db-shm"}) {
    EXPECT_EQ(mode(data / name), 0600u) << name;
  }
  bridge::Bridge reopened(old_dir);
  // Loading an existing database tightens its mode from 0644 to 0600, so the rule does not cover
  // new files only.
  reopened.load("sqlite:old.db");
  EXPECT_EQ(mode(old_dir / "old.db"), 0600u);
}

}  // namespace
