// Costs of the stock reads that grow with the years (a farm's items, an item's movements) and of
// one audited quantity change, each next to the same rows read as bare ids in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/scratch_database.h"
#include "bridge/bridge.h"
#include "bridge/transaction.h"
#include "core/log.h"
#include "data/accounts/users.h"
#include "data/database_service.h"
#include "data/farms/farms.h"
#include "data/stock/inventory.h"
#include "schema/migrations.h"

namespace {

// The benchmark names carry this number as text, so they have to be changed with it.
constexpr int kRows = 10000;

// One farm with kRows items, the first of which has kRows movements.
struct StockFixture : bench_support::ScratchDatabase {
  std::string farm_id;
  std::string item_id;

  // Items and movements are written in one transaction, which saves a commit for each of the
  // 20,000 steps; commit() must come last, after both loops.
  StockFixture() {
    farm_id = add_farm();
    auto lease = service->getDatabase();
    bridge::Transaction transaction(*lease);
    for (int i = 0; i < kRows; ++i) {
      data::NewInventoryItem item;
      item.product_name = "Item " + std::to_string(i);
      item.product_type = "supplies";
      item.unit = "kg";
      // Large enough that the stock never runs out: the 10,000 movements of -1 leave 999,990,000,
      // and the update benchmark goes on taking from it.
      item.quantity = 1e9;
      item.unit_cost = 2;
      item.supplier = "Agro Ltd";
      item.location = "Store A";
      auto row = data::create_inventory_item(*service, farm_id, item);
      // Keeps the id of the first item, the one that the movements and the update benchmark use.
      if (i == 0) item_id = row["id"].get<std::string>();
    }
    const std::string now = data::DatabaseService::now_iso();
    for (int i = 0; i < kRows; ++i) {
      // Works on the lease that holds the transaction, so the change belongs to it. All these
      // movements get the same time, `now`.
      data::apply_quantity_change(*lease, {item_id, -1, "Use " + std::to_string(i), {}, {}}, now);
    }
    transaction.commit();
  }
};

// One farm serves all four benchmarks, so what BM_UpdateInventoryQuantity changes stays for
// whatever runs after it.
StockFixture& fixture() {
  static StockFixture instance;
  return instance;
}

void BM_GetInventoryByFarm10000(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(data::get_inventory_by_farm(*f.service, f.farm_id));
}
BENCHMARK(BM_GetInventoryByFarm10000)->Unit(benchmark::kMillisecond);

// The baseline for BM_GetInventoryByFarm10000: the same farm's items, but only their ids, so the
// gap between the two is the cost of full rows.
void BM_ItemIdsOfFarm10000(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto lease = f.service->getDatabase();
    benchmark::DoNotOptimize(
        lease->select("SELECT id FROM inventory WHERE farm_id = $1 ORDER BY created_at DESC",
                      nlohmann::json::array({f.farm_id})));
  }
}
BENCHMARK(BM_ItemIdsOfFarm10000)->Unit(benchmark::kMillisecond);

void BM_GetInventoryMovements10000(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    benchmark::DoNotOptimize(data::get_inventory_movements(*f.service, f.item_id));
  }
}
BENCHMARK(BM_GetInventoryMovements10000)->Unit(benchmark::kMillisecond);

// Each iteration takes 1 from the shared item. It is registered last, so in the default order the
// reads above have finished before it changes that item.
void BM_UpdateInventoryQuantity(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) data::update_inventory_quantity(*f.service, {f.item_id, -1, "Use", {}, {}});
}
BENCHMARK(BM_UpdateInventoryQuantity)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
