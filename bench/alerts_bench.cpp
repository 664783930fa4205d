// The farm's alerts on the ten-year farm written by bench/seed, against reading the five whole
// lists a page would need to find the same alerts itself (tasks, stock, equipment, animals,
// sales), in the same run. Each farm of the folder is a case.
//
// Usage: PLOVERLY_TEN_YEAR_DIR=DIR build/bench/alerts_bench [benchmark flags]
// (DIR from `build/bench/seed --data-dir DIR --seed 7`; "today" is the seed's last day).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "core/log.h"
#include "data/alerts/farm_alerts.h"
#include "data/database_service.h"
#include "data/equipment/equipment.h"
#include "data/livestock/livestock.h"
#include "data/sales/sales.h"
#include "data/stock/inventory.h"
#include "data/workforce/tasks.h"
#include "schema/migrations.h"

namespace {

struct TenYearFarm {
  std::unique_ptr<bridge::Bridge> bridge;
  std::unique_ptr<data::DatabaseService> service;
  std::string today;
};

TenYearFarm& folder() {
  static TenYearFarm farm = [] {
    TenYearFarm opened;
    const char* dir = std::getenv("PLOVERLY_TEN_YEAR_DIR");
    if (!dir) {
      std::cerr << "set PLOVERLY_TEN_YEAR_DIR to a folder written by bench/seed\n";
      std::exit(2);
    }
    logging::set_min_level(logging::Level::kError);
    opened.bridge = std::make_unique<bridge::Bridge>(dir);
    opened.bridge->bind_migrations(data::kDatabaseName, schema::versioned_migrations());
    opened.service = std::make_unique<data::DatabaseService>(*opened.bridge);
    // The seed's clock stops on its last day: the newest record's.
    opened.today = opened.service->getDatabase()
                       ->select("SELECT max(substr(created_at, 1, 10)) AS day FROM tasks")
                       .at(0)["day"]
                       .get<std::string>();
    return opened;
  }();
  return farm;
}

std::string farm_id(int index) {
  return folder()
      .service->getDatabase()
      ->select("SELECT id FROM farms ORDER BY created_at, id")
      .at(static_cast<std::size_t>(index))["id"]
      .get<std::string>();
}

void BM_FiveLists(benchmark::State& state) {
  data::DatabaseService& service = *folder().service;
  const std::string farm = farm_id(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(data::get_tasks_by_farm(service, farm));
    benchmark::DoNotOptimize(data::get_inventory_by_farm(service, farm));
    benchmark::DoNotOptimize(data::get_equipment_by_farm(service, farm));
    benchmark::DoNotOptimize(data::get_livestock_by_farm(service, farm));
    benchmark::DoNotOptimize(data::get_sales_by_farm(service, farm));
  }
}
BENCHMARK(BM_FiveLists)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FarmAlerts(benchmark::State& state) {
  data::DatabaseService& service = *folder().service;
  const std::string farm = farm_id(static_cast<int>(state.range(0)));
  std::size_t count = 0;
  for (auto _ : state) {
    const auto alerts = data::get_farm_alerts(service, farm, folder().today);
    count = alerts.size();
    benchmark::DoNotOptimize(alerts);
  }
  state.counters["alerts"] = static_cast<double>(count);
}
BENCHMARK(BM_FarmAlerts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
