// The dashboard's figures: reading the farm's seven whole lists, as a list-based dashboard would,
// against the one aggregate call, and the farm details figures, at record counts a farm reaches
// over the years (the argument: rows in each of the seven tables).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bench/scratch_database.h"
#include "bridge/bridge.h"
#include "core/log.h"
#include "data/accounts/users.h"
#include "data/crops/crop_cycles.h"
#include "data/dashboard/farm_figures.h"
#include "data/dashboard/farm_summary.h"
#include "data/database_service.h"
#include "data/equipment/equipment.h"
#include "data/expenses/expenses.h"
#include "data/farms/farms.h"
#include "data/farms/settings.h"
#include "data/livestock/livestock.h"
#include "data/stock/inventory.h"
#include "data/workforce/tasks.h"
#include "data/workforce/workers.h"
#include "schema/migrations.h"

namespace {

using nlohmann::json;

// The crop type comes first because the crop cycles refer to its id, 'ct'. In the others n counts
// from 1 to $2, and remainders of i vary the rows: with 1,000 rows, 250 workers are inactive, 333
// tasks are completed, 100 tasks have no due date and 20 items have quantity 0. Task and expense
// dates repeat every 900 rows, from 2024-01-01 to 2026-06-18.
constexpr const char* kSeedSql[] = {
    "INSERT INTO crop_types (id, farm_id, name, created_at, updated_at) "
    "VALUES ('ct', $1, 'Maize', 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2) "
    "INSERT INTO workers (id, farm_id, name, role, status, join_date, created_at, updated_at) "
    "SELECT 'w-' || i, $1, 'Worker ' || i, 'Hand', CASE i % 4 WHEN 0 THEN 'inactive' ELSE "
    "'active' END, '2024-01-01', '2024-01-01T00:00:00.000Z', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2) "
    "INSERT INTO tasks (id, farm_id, title, status, priority, due_date, created_date, "
    "created_at, updated_at) SELECT 't-' || i, $1, 'Task ' || i, CASE i % 3 WHEN 0 THEN "
    "'completed' ELSE 'pending' END, 'medium', CASE i % 10 WHEN 0 THEN NULL ELSE "
    "date('2024-01-01', '+' || (i % 900) || ' days') END, 'x', '2024-01-01T00:00:00.000Z', 'x' "
    "FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2) "
    "INSERT INTO inventory (id, farm_id, product_name, product_type, unit, quantity, "
    "max_stock_level, created_at, updated_at) SELECT 'i-' || i, $1, 'Item ' || i, 'supplies', "
    "'kg', i % 50, 100, '2024-01-01T00:00:00.000Z', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2) "
    "INSERT INTO expenses (id, farm_id, description, category, amount, date, created_at, "
    "updated_at) SELECT 'e-' || i, $1, 'Expense ' || i, 'Fuel', i % 500, "
    "date('2024-01-01', '+' || (i % 900) || ' days'), '2024-01-01T00:00:00.000Z', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2) "
    "INSERT INTO crop_cycles (id, farm_id, crop_type_id, status, area_planted, area_unit, "
    "created_at, updated_at) SELECT 'c-' || i, $1, 'ct', CASE i % 3 WHEN 0 THEN 'harvested' "
    "ELSE 'growing' END, 1 + i % 5, 'acres', '2024-01-01T00:00:00.000Z', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2) "
    "INSERT INTO livestocks (id, farm_id, type, acquisition_date, health_status, "
    "production_type, production_daily_average, created_at, updated_at) SELECT 'a-' || i, $1, "
    "'Cattle', '2024-01-01', 'healthy', 'Milk', 10, '2024-01-01T00:00:00.000Z', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2) "
    "INSERT INTO equipment (id, farm_id, name, type, created_at, updated_at) "
    "SELECT 'q-' || i, $1, 'Machine ' || i, 'Tractor', '2024-01-01T00:00:00.000Z', 'x' FROM n",
};

// Sets up a new database with one farm for each run, fills it before the timed loop, then calls
// `body(service, farm_id)` once per iteration. The benchmarks below differ only in the body, so
// they are measured on the same data.
template <typename Body>
void with_farm(benchmark::State& state, Body body) {
  bench_support::ScratchDatabase db;
  const std::string farm_id = db.add_farm();
  // Runs the statements in array order, which the crop cycles rely on.
  for (const char* sql : kSeedSql) {
    // The number of values has to match the statement's placeholders. The crop type insert has
    // only $1 and gets the farm id; a statement that mentions $2 also gets the row count from the
    // benchmark's argument.
    const bool counted = std::string_view(sql).find("$2") != std::string_view::npos;
    db.service->getDatabase()->execute(
        sql, counted ? json::array({farm_id, state.range(0)}) : json::array({farm_id}));
  }
  for (auto _ : state) body(*db.service, farm_id);
}

// Every list is read whole, so at argument 1,000 one iteration covers 7,000 rows. The farm's
// settings are read as well, as an eighth call. Each result goes to DoNotOptimize so that the
// compiler cannot drop the work.
void BM_SevenLists(benchmark::State& state) {
  with_farm(state, [](data::DatabaseService& service, const std::string& farm) {
    benchmark::DoNotOptimize(data::get_workers_by_farm(service, farm));
    benchmark::DoNotOptimize(data::get_tasks_by_farm(service, farm));
    benchmark::DoNotOptimize(data::get_inventory_by_farm(service, farm));
    benchmark::DoNotOptimize(data::get_expenses_by_farm(service, farm));
    benchmark::DoNotOptimize(data::get_crop_cycles_by_farm(service, farm));
    benchmark::DoNotOptimize(data::get_livestock_by_farm(service, farm));
    benchmark::DoNotOptimize(data::get_equipment_by_farm(service, farm));
    benchmark::DoNotOptimize(data::get_or_create_farm_settings(service, farm));
  });
}
BENCHMARK(BM_SevenLists)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The month has to lie inside the seeded dates, or there would be no expenses to add up for it.
// June 2025 is days 517 to 546 after 2024-01-01, so it holds 30 expenses at 1,000 rows and 330 at
// 10,000.
void BM_FarmSummary(benchmark::State& state) {
  with_farm(state, [](data::DatabaseService& service, const std::string& farm) {
    benchmark::DoNotOptimize(data::get_farm_summary(service, farm, "2025-06"));
  });
}
BENCHMARK(BM_FarmSummary)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The day passed in is 534 days after 2024-01-01, well inside the 900-day spread, so seeded due
// dates fall both before and after it.
void BM_FarmDetailsFigures(benchmark::State& state) {
  with_farm(state, [](data::DatabaseService& service, const std::string& farm) {
    benchmark::DoNotOptimize(data::get_farm_details_figures(service, farm, "2025-06-18"));
  });
}
// The same two sizes as the benchmarks above, so the figures can be set side by side and their
// growth over ten times the rows compared.
BENCHMARK(BM_FarmDetailsFigures)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
