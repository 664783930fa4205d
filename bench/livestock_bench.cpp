// Reading a large herd: the one call the livestock screen makes per farm change, at register
// sizes a farm reaches over the years.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/scratch_database.h"
#include "bridge/bridge.h"
#include "core/log.h"
#include "data/accounts/users.h"
#include "data/database_service.h"
#include "data/farms/farms.h"
#include "data/livestock/livestock.h"
#include "schema/migrations.h"

namespace {

// Writes the whole herd in one statement, with i running from 1 to $2. Animal 42 gets the tag
// GH-00042 and a creation time ending in .042Z. The milliseconds repeat every 1,000 rows, so in a
// herd of 10,000 each creation time is shared by ten animals.
constexpr char kInsertHerdSql[] =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2) "
    "INSERT INTO livestocks (id, farm_id, type, breed, tag_number, name, acquisition_date, "
    "health_status, breeding_status, production_type, vaccinations, notes, created_at, "
    "updated_at) "
    "SELECT 'a-' || i, $1, 'Cattle', 'Holstein', printf('GH-%05d', i), 'Cow ' || i, "
    "'2024-01-01', 'healthy', 'pregnant', 'Milk', 'Rabies, Brucellosis', 'Calm', "
    "printf('2024-01-01T00:00:00.%03dZ', i % 1000), '2024-01-01T00:00:00.000Z' FROM n";

// Each run fills a new database before the timed loop, so only the read is measured.
void BM_GetLivestockByFarm(benchmark::State& state) {
  bench_support::ScratchDatabase db;
  const std::string farm_id = db.add_farm("Herd", "livestock");
  db.service->getDatabase()->execute(kInsertHerdSql,
                                     nlohmann::json::array({farm_id, state.range(0)}));
  for (auto _ : state) {
    benchmark::DoNotOptimize(data::get_livestock_by_farm(*db.service, farm_id));
  }
  // Counts animals and not calls, so the items-per-second figure can be compared between herd
  // sizes: 5 iterations over 1,000 animals count as 5,000.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetLivestockByFarm)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
