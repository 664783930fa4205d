// A farm's sales list as it grows over the years (10,000 sales), next to the same select without
// the join for the product name, and the cost of recording one sale with its stock deduction.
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
#include "data/sales/sales.h"
#include "data/stock/inventory.h"
#include "schema/migrations.h"

namespace {

using nlohmann::json;

// Both the number of sales seeded and the least number of rows the two list benchmarks accept.
constexpr int kSales = 10000;

// Parameters are id, farm, item, customer and a timestamp used for both created_at and updated_at.
// The fixed total of 2 is 1 kg at 2. The statement writes to sales only and takes nothing from the
// item's stock.
constexpr char kInsertSaleSql[] =
    "INSERT INTO sales (id, farm_id, inventory_id, quantity, unit, unit_price, total_value, "
    "quality_grade, packaging_type, sale_date, customer_name, payment_terms, final_amount, "
    "created_at, updated_at) VALUES ($1, $2, $3, 1, 'kg', 2, 2, 'standard', 'bulk', "
    "'2026-01-01', $4, 'immediate', 2, $5, $5)";

// The base class is constructed first, so service is ready when the constructor body starts.
struct SalesFixture : bench_support::ScratchDatabase {
  std::string farm_id;
  std::string item_id;

  SalesFixture() {
    farm_id = add_farm();
    data::NewInventoryItem item;
    item.product_name = "Yam";
    item.product_type = "finished_goods";
    item.unit = "kg";
    // Far more than the benchmarks sell, so recording a sale does not run out of stock.
    item.quantity = 1e9;
    item_id = data::create_inventory_item(*service, farm_id, item)["id"];
    auto lease = service->getDatabase();
    // One commit for the 10,000 inserts instead of one each.
    bridge::Transaction transaction(*lease);
    for (int i = 0; i < kSales; ++i) {
      lease->execute(kInsertSaleSql, json::array({service->generate_id(), farm_id, item_id,
                                                  "Customer " + std::to_string(i),
                                                  data::DatabaseService::now_iso()}));
    }
    transaction.commit();
  }
};

// Shared by the three benchmarks, so sales added by BM_RecordSale stay in the list.
SalesFixture& fixture() {
  static SalesFixture shared;
  return shared;
}

void BM_GetSalesByFarm10000(benchmark::State& state) {
  fixture();  // built outside the timed loop
  for (auto _ : state) {
    auto rows = data::get_sales_by_farm(*fixture().service, fixture().farm_id);
    // Asks for at least kSales, not exactly that many, because recorded sales may have been added.
    if (rows.size() < kSales) state.SkipWithError("expected every sale");
  }
}
BENCHMARK(BM_GetSalesByFarm10000)->Unit(benchmark::kMillisecond);

void BM_PlainSalesSelect10000(benchmark::State& state) {
  for (auto _ : state) {
    // Taken inside the loop, so the cost of getting a lease is part of the figure.
    auto lease = fixture().service->getDatabase();
    auto rows = lease->select("SELECT * FROM sales WHERE farm_id = $1", {fixture().farm_id});
    if (rows.size() < kSales) state.SkipWithError("expected every sale");
  }
}
BENCHMARK(BM_PlainSalesSelect10000)->Unit(benchmark::kMillisecond);

void BM_RecordSale(benchmark::State& state) {
  data::NewSale sale;
  // This call also builds the fixture if needed, before timing starts.
  sale.inventory_id = fixture().item_id;
  sale.quantity = 1;
  sale.unit_price = 2;
  sale.unit = "kg";
  sale.quality_grade = "standard";
  sale.packaging_type = "bulk";
  sale.sale_date = "2026-01-01";
  sale.customer_name = "Ama";
  sale.payment_terms = "immediate";
  for (auto _ : state) {
    benchmark::DoNotOptimize(data::record_sale(*fixture().service, fixture().farm_id, sale));
  }
}
// A fixed count limits each run to 200 new rows and 200 kg of stock.
BENCHMARK(BM_RecordSale)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
