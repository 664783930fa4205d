// Cost of the bridge's JSON in/out over raw SQLite on the same file: a point select by primary
// key and a single-row UPDATE, each through Bridge and through a statement prepared once.
// The updates run inside one open transaction so the figures compare the call overhead, not
// the disk's flush time (which is the same for both and dwarfs it).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bridge/bridge.h"

namespace {

// The raw connection opens `bench.db` in the same folder, so this name and the path in the fixture
// have to change together.
constexpr char kDb[] = "sqlite:bench.db";
constexpr int kRows = 10000;
// BM_SelectRaw reads these columns by position, 0 to 6, with `quantity` at 3 as a double, so a
// change in their order or number has to be made there too.
constexpr char kSelectSql[] =
    "SELECT id, farm_id, name, quantity, unit, status, updated_at FROM inventory WHERE id = $1";
// The slots are quantity, time, id, and both update benchmarks pass their values in that order.
constexpr char kUpdateSql[] = "UPDATE inventory SET quantity = $1, updated_at = $2 WHERE id = $3";

std::string id_of(int n) { return "item-" + std::to_string(n); }

// One data folder and Bridge for the whole run; the raw connection opens the same file.
struct Fixture {
  // The table is created and filled through the Bridge first, and only then does the raw
  // connection open the file, since its flags do not let SQLite create a missing one.
  Fixture() {
    // The random suffix gives each run its own folder; a leftover `inventory` table would make the
    // CREATE TABLE below fail.
    dir = std::filesystem::temp_directory_path() /
          ("ploverly-bench-" + std::to_string(std::random_device{}()));
    bridge = std::make_unique<bridge::Bridge>(dir);
    bridge->load(kDb);
    bridge->execute(kDb,
                    "CREATE TABLE inventory (id TEXT PRIMARY KEY, farm_id TEXT NOT NULL, name TEXT "
                    "NOT NULL, quantity REAL NOT NULL, unit TEXT, status TEXT, updated_at TEXT)",
                    nlohmann::json::array());
    // One transaction round all the inserts means one commit instead of 10,000.
    bridge->execute(kDb, "BEGIN", nlohmann::json::array());
    for (int n = 0; n < kRows; ++n) {
      bridge->execute(kDb,
                      "INSERT INTO inventory VALUES ($1, 'farm-1', $2, $3, 'kg', 'in_stock', "
                      "'2024-01-01T00:00:00.000Z')",
                      nlohmann::json{id_of(n), "Item " + std::to_string(n), n});
    }
    bridge->execute(kDb, "COMMIT", nlohmann::json::array());
    sqlite3_open_v2((dir / "bench.db").c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite keeps this setting per connection, so it has to be made on this one as well.
    sqlite3_exec(raw, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    // If the other connection holds a lock, a statement here waits up to 5 seconds before it gives
    // up with SQLITE_BUSY.
    sqlite3_busy_timeout(raw, 5000);
  }
  // Both connections are closed before the folder is removed, so no open database loses its files.
  ~Fixture() {
    sqlite3_close_v2(raw);
    bridge.reset();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  std::unique_ptr<bridge::Bridge> bridge;
  sqlite3* raw = nullptr;
};

// Built on the first call, which each benchmark makes before its timed loop, and kept until the
// program exits. The library may call a benchmark function several times while it settles the
// iteration count, and the rows are not written again for that.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

// The ids go round the table: item-0 to item-9999, then item-0 again, so each select finds exactly
// one row. The SQL text is handed over on each call, unlike in BM_SelectRaw.
void BM_SelectBridge(benchmark::State& state) {
  Fixture& f = fixture();
  int n = 0;
  for (auto _ : state) {
    nlohmann::ordered_json rows =
        f.bridge->select(kDb, kSelectSql, nlohmann::json::array({id_of(n++ % kRows)}));
    benchmark::DoNotOptimize(rows);
  }
}

void BM_SelectRaw(benchmark::State& state) {
  Fixture& f = fixture();
  sqlite3_stmt* statement = nullptr;
  // Prepared before the loop, so parsing the SQL is not part of the raw figure.
  sqlite3_prepare_v2(f.raw, kSelectSql, -1, &statement, nullptr);
  int n = 0;
  for (auto _ : state) {
    std::string id = id_of(n++ % kRows);
    // SQLITE_STATIC makes SQLite keep the pointer without copying. That holds because `id` lives
    // to the end of the iteration, and the next one binds a new string before it steps again.
    sqlite3_bind_text(statement, 1, id.c_str(), static_cast<int>(id.size()), SQLITE_STATIC);
    std::size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      // Each of the seven columns is fetched, so that the raw side also pays for getting at the
      // values and not just for finding the row.
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, 0));
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, 1));
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, 2));
      benchmark::DoNotOptimize(sqlite3_column_double(statement, 3));
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, 4));
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, 5));
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, 6));
    }
    // A statement that has been stepped must be reset before it can be bound again; without this
    // the next bind fails with SQLITE_MISUSE.
    sqlite3_reset(statement);
    benchmark::DoNotOptimize(bytes);
  }
  sqlite3_finalize(statement);
}

void BM_UpdateBridge(benchmark::State& state) {
  Fixture& f = fixture();
  // Opened before the loop and committed after it, so neither is timed. The COMMIT also has to run
  // before the function is called again, because SQLite refuses a BEGIN inside an open
  // transaction, and before BM_UpdateRaw needs the write lock.
  f.bridge->execute(kDb, "BEGIN", nlohmann::json::array());
  int n = 0;
  for (auto _ : state) {
    // The quantity is the running count and the id wraps: call 10,003 writes quantity 10003 to
    // item-3.
    nlohmann::json result = f.bridge->execute(
        kDb, kUpdateSql, nlohmann::json{n, "2024-02-02T00:00:00.000Z", id_of(n % kRows)});
    ++n;
    benchmark::DoNotOptimize(result);
  }
  f.bridge->execute(kDb, "COMMIT", nlohmann::json::array());
}

void BM_UpdateRaw(benchmark::State& state) {
  Fixture& f = fixture();
  // The bridge's connection stays idle while this runs, so only this one writes.
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(f.raw, kUpdateSql, -1, &statement, nullptr);
  // A plain BEGIN takes no lock yet; the write lock comes with the first UPDATE and is held until
  // the COMMIT after the loop.
  sqlite3_exec(f.raw, "BEGIN", nullptr, nullptr, nullptr);
  int n = 0;
  for (auto _ : state) {
    std::string id = id_of(n % kRows);
    sqlite3_bind_double(statement, 1, n);
    sqlite3_bind_text(statement, 2, "2024-02-02T00:00:00.000Z", -1, SQLITE_STATIC);
    sqlite3_bind_text(statement, 3, id.c_str(), static_cast<int>(id.size()), SQLITE_STATIC);
    ++n;
    // An UPDATE returns no rows, so any result other than SQLITE_DONE is a failure and marks the
    // run as failed.
    if (sqlite3_step(statement) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(f.raw));
    sqlite3_reset(statement);
    benchmark::DoNotOptimize(sqlite3_changes64(f.raw));
  }
  sqlite3_exec(f.raw, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(statement);
}

}  // namespace

BENCHMARK(BM_SelectBridge);
BENCHMARK(BM_SelectRaw);
BENCHMARK(BM_UpdateBridge);
BENCHMARK(BM_UpdateRaw);
BENCHMARK_MAIN();
