// The reports on a ten-year farm built here straight into the database (400 cycles with a batch
// and a stock item each, 50,000 field records of which 10,000 took stock, about 100,000 stock
// movements, 20,000 sales, 50,000 expenses), against the list reads a page would make to work the
// same figures out itself: the farm's sales, its expenses and the field records of the year's
// cycles. Every call goes through the dispatcher, as the page makes it; the year is 2024.
//
// Usage: build/bench/reports_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/scratch_database.h"
#include "bridge/transaction.h"
#include "core/dispatcher.h"
#include "data/data_api.h"

namespace {

using nlohmann::json;

// $1 the farm. Day 0 is 2016-01-01; cycle i is planted on day 9 i and harvested 90 days later.
constexpr const char* kSeedSql[] = {
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 7) "
    "INSERT INTO crop_types (id, farm_id, name, created_at, updated_at) "
    "SELECT 'ct-' || i, $1, 'Crop ' || i, '2016-01-01T00:00:00.000Z', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 399) "
    "INSERT INTO crop_cycles (id, farm_id, crop_type_id, cycle_name, name, planting_date, "
    "area_planted, area_unit, status, yield_actual, yield_unit, created_at, updated_at) "
    "SELECT 'c-' || i, $1, 'ct-' || (i % 8), 'Cycle ' || i, 'Crop ' || (i % 8), "
    "date('2016-01-01', '+' || (i * 9) || ' days'), 1 + i % 5, CASE i % 2 WHEN 0 THEN 'acres' "
    "ELSE 'hectares' END, 'harvested', 1000 + i, 'kg', "
    "date('2016-01-01', '+' || (i * 9) || ' days') || 'T07:00:00.000Z', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 399) "
    "INSERT INTO harvest_batches (id, crop_cycle_id, batch_number, harvest_date, quantity, unit, "
    "created_at, updated_at) SELECT 'b-' || i, 'c-' || i, 'LOT-' || i, "
    "date('2016-01-01', '+' || (i * 9 + 90) || ' days'), 1000, 'kg', 'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 399) "
    "INSERT INTO inventory (id, farm_id, crop_cycle_id, harvest_batch_id, product_name, "
    "product_type, quantity, unit, batch_lot_number, created_at, updated_at) "
    "SELECT 'h-' || i, $1, 'c-' || i, 'b-' || i, 'Crop ' || (i % 8), 'finished_goods', 500, "
    "'kg', 'LOT-' || i, date('2016-01-01', '+' || (i * 9 + 90) || ' days'), 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 53) "
    "INSERT INTO inventory (id, farm_id, product_name, product_type, category, quantity, unit, "
    "unit_cost, supplier, batch_lot_number, created_at, updated_at) "
    "SELECT 'in-' || i, $1, 'Input ' || i, 'supplies', json_extract('[\"fertilizer\", "
    "\"seeds\", \"pesticide\", \"fuel\"]', '$[' || (i % 4) || ']'), 1000, 'kg', 1 + i % 7, "
    "'Supplier ' || (i % 10), 'L-' || i, '2016-01-01', 'x' FROM n",
    // Field records: each cycle 125, over the 120 days after its planting.
    "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 49999), "
    "r AS (SELECT k, k % 400 AS c, k % 10 AS t, date('2016-01-01', '+' || ((k % 400) * 9 + "
    "k / 400 % 120) || ' days') AS day FROM n) "
    "INSERT INTO crop_records (id, crop_cycle_id, farm_id, record_type, record_date, data, notes, "
    "created_at, updated_at) SELECT 'r-' || k, 'c-' || c, $1, json_extract('[\"fertilize\", "
    "\"treatments\", \"irrigation\", \"planting\", \"growth\", \"weather\", \"notes\", "
    "\"pest_scout\", \"measure\", \"maintenance\"]', '$[' || t || ']'), day, CASE t "
    "WHEN 0 THEN '{\"fertilizer_type\":\"NPK\",\"application_rate\":50}' "
    "WHEN 1 THEN '{\"product_name\":\"Neem\",\"application_rate\":\"2 L/ha\"}' "
    "WHEN 3 THEN '{\"seed_source\":\"Own\",\"seeds_planted\":1000}' ELSE '{}' END, "
    "'Record ' || k, day || 'T08:00:00.000Z', 'x' FROM r",
    // Half the fertilize, treatment, irrigation and planting records took stock.
    "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 49999) "
    "INSERT INTO inventory_movements (id, inventory_id, farm_id, movement_type, quantity_change, "
    "previous_quantity, new_quantity, reference_type, reference_id, reason, cost_per_unit, "
    "total_cost, movement_date, created_at) SELECT 'mr-' || k, 'in-' || (k % 54), $1, 'out', "
    "-(1 + k % 5), 100, 100 - (1 + k % 5), 'crop_record', 'r-' || k, 'Used for Fertilization', "
    "2, CASE WHEN k % 97 = 0 THEN NULL ELSE 2 * (1 + k % 5) END, 'x', 'x' FROM n "
    "WHERE k % 10 < 4 AND k / 10 % 2 = 0",
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 399) "
    "INSERT INTO inventory_movements (id, inventory_id, farm_id, movement_type, quantity_change, "
    "previous_quantity, new_quantity, reference_type, reference_id, reason, cost_per_unit, "
    "total_cost, movement_date, created_at) SELECT 'mc-' || i, 'in-' || (i % 54), $1, 'out', -3, "
    "100, 97, 'crop_cycle', 'c-' || i, 'Used for crop cycle: Cycle ' || i || ' - seed', 5, 15, "
    "'x', 'x' FROM n",
    // Everything else that moves stock: deliveries and counts.
    "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 68999) "
    "INSERT INTO inventory_movements (id, inventory_id, farm_id, movement_type, quantity_change, "
    "previous_quantity, new_quantity, reason, movement_date, created_at) SELECT 'mi-' || k, "
    "'in-' || (k % 54), $1, 'in', 10, 0, 10, 'Delivery', 'x', 'x' FROM n",
    // Sales: six in ten name the cycle of the stock they sell, three are traced, one is neither.
    "WITH RECURSIVE n(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM n WHERE j < 19999), "
    "s AS (SELECT j, j * 3650 / 20000 AS d, max(0, j * 3650 / 20000 / 9 - 10) AS c FROM n) "
    "INSERT INTO sales (id, crop_cycle_id, farm_id, inventory_id, quantity, unit, unit_price, "
    "total_value, quality_grade, packaging_type, sale_date, customer_name, payment_terms, "
    "payment_status, status, final_amount, invoice_number, created_at, updated_at) "
    "SELECT 's-' || j, CASE WHEN j % 10 < 6 THEN 'c-' || c END, $1, CASE WHEN j % 10 < 9 THEN "
    "'h-' || c END, 1 + j % 10, 'kg', 5, 5 * (1 + j % 10), 'A', 'crates', "
    "date('2016-01-01', '+' || d || ' days'), 'Customer ' || (j % 300), 'cash', CASE j % 3 "
    "WHEN 0 THEN 'pending' ELSE 'paid' END, CASE j % 20 WHEN 0 THEN 'cancelled' ELSE "
    "'completed' END, 5 * (1 + j % 10), 'B-' || j, date('2016-01-01', '+' || d || ' days'), "
    "'x' FROM s",
    "INSERT INTO inventory_movements (id, inventory_id, farm_id, movement_type, quantity_change, "
    "previous_quantity, new_quantity, reason, movement_date, created_at) SELECT 'ms-' || id, "
    "inventory_id, $1, 'out', -quantity, 500, 500 - quantity, 'Sale to ' || customer_name, "
    "sale_date, sale_date FROM sales WHERE farm_id = $1 AND inventory_id IS NOT NULL",
    // Expenses: a third on a cycle, a sixth on goats, the rest on the farm.
    "WITH RECURSIVE n(e) AS (SELECT 0 UNION ALL SELECT e + 1 FROM n WHERE e < 49999), "
    "x AS (SELECT e, e * 3650 / 50000 AS d FROM n) "
    "INSERT INTO expenses (id, farm_id, description, category, amount, date, status, "
    "crop_cycle_id, livestock_type, created_at, updated_at) SELECT 'e-' || e, $1, "
    "'Expense ' || e, json_extract('[\"Fuel\", \"Labor\", \"Feed\", \"Seeds\", \"Fertilizer\", "
    "\"Repairs\", \"Transport\", \"Utilities\"]', '$[' || (e % 8) || ']'), 10 + e % 500, "
    "date('2016-01-01', '+' || d || ' days'), 'paid', CASE WHEN e % 3 = 0 THEN 'c-' || "
    "min(399, max(0, d / 9 - 5)) END, CASE WHEN e % 6 = 1 THEN 'Goat' END, 'x', 'x' FROM x",
};

// Builds the whole farm in its constructor and then serves as the one door the benchmarks use:
// call() sends an operation through the dispatcher, year() gives the arguments for a 2024 report,
// and year_cycles holds the ids the list reads loop over. An exception from any seeding step
// leaves the constructor, so no benchmark runs on a half-built farm.
struct TenYearFarm {
  TenYearFarm() {
    farm = db.add_farm("Ten years", "mixed");
    {
      // The lease lives only in this block, so it is gone before the operations are registered and
      // called. The transaction is declared after it and therefore destroyed before it, while the
      // connection is still held.
      auto lease = db.service->getDatabase();
      // About 219,000 rows go in under this one commit. Without it each statement would commit on
      // its own, and a failure midway would leave the earlier tables filled.
      bridge::Transaction transaction(*lease);
      // The order of the array matters. Cycles name crop types, batches name cycles, stock items
      // name batches, and the movements for sales are selected from the sales rows inserted just
      // before them. A new statement belongs after those whose rows it names or reads.
      for (const char* sql : kSeedSql) {
        // The insert into harvest_batches has no farm column and so no $1; it gets an empty
        // parameter list, while the other statements get the farm id. A statement that uses $1
        // twice, as the one for sale movements does, still takes a single value.
        const bool farm_bound = std::string_view(sql).find("$1") != std::string_view::npos;
        lease->execute(sql, farm_bound ? json::array({farm}) : json::array());
      }
      transaction.commit();
      // Picks cycles by planting date, not harvest date. 2024-01-01 is day 2922, so the first
      // match is cycle 325 (day 2925, 2024-01-04) and the last is cycle 365 (day 3285,
      // 2024-12-29), which makes 41 cycles. The query has no ORDER BY, so the order of the ids is
      // not promised.
      for (const auto& row :
           lease->select("SELECT id FROM crop_cycles WHERE farm_id = $1 AND planting_date BETWEEN "
                         "'2024-01-01' AND '2024-12-31'",
                         json::array({farm}))) {
        year_cycles.push_back(row["id"]);
      }
    }
    data::register_data_api(dispatcher, *db.service);
  }

  // Takes the bare operation name and adds the plugin prefix, so "getInputLog" is dispatched as
  // "plugin:data|getInputLog". A failed reply becomes an exception that nothing here catches, so
  // an operation that breaks ends the run instead of being timed as a very quick one.
  json call(const std::string& operation, const json& args) {
    ipc::Reply reply = dispatcher.dispatch("plugin:data|" + operation, args);
    if (!reply.ok) throw std::runtime_error(operation + ": " + reply.error);
    return reply.value;
  }

  // The same bounds as the query that fills year_cycles; change both together, or the list reads
  // and the reports will cover different years.
  json year() const { return {{"farmId", farm}, {"from", "2024-01-01"}, {"to", "2024-12-31"}}; }

  // Declared before the dispatcher because members are destroyed in reverse order: the dispatcher,
  // which was registered with this database's service, goes first.
  bench_support::ScratchDatabase db;
  ipc::Dispatcher dispatcher;
  std::string farm;
  std::vector<std::string> year_cycles;
};

// The farm is built on the first call and kept until the program ends. The library may enter a
// benchmark function several times while it settles on an iteration count, and the static keeps
// that from seeding again.
TenYearFarm& ten_years() {
  static TenYearFarm farm;
  return farm;
}

// What a page would read to work the year's report out itself.
void BM_ListReads(benchmark::State& state) {
  // Fetched before the loop so that seeding, if this is the first benchmark to run, stays out of
  // the timing.
  TenYearFarm& farm = ten_years();
  for (auto _ : state) {
    // Sales and expenses are asked for by farm alone, with no dates, so the page would have to
    // pick out the year itself. DoNotOptimize keeps the compiler from dropping a result nobody
    // reads.
    benchmark::DoNotOptimize(farm.call("getSalesByFarm", {{"farmId", farm.farm}}));
    benchmark::DoNotOptimize(farm.call("getExpensesByFarm", {{"farmId", farm.farm}}));
    // One call for each cycle: 41 calls for 125 records apiece, or 5,125 records. With the two
    // reads above, an iteration makes 43 trips through the dispatcher.
    for (const std::string& cycle : farm.year_cycles) {
      benchmark::DoNotOptimize(farm.call("listCropRecords", {{"cycleId", cycle}}));
    }
  }
  state.counters["cycles"] = static_cast<double>(farm.year_cycles.size());
}
BENCHMARK(BM_ListReads)->Unit(benchmark::kMillisecond);

// Counts what the report covered: rows listed, or sales and expenses added up.
void BM_Report(benchmark::State& state, const char* operation) {
  TenYearFarm& farm = ten_years();
  // Lives outside the loop so the last report can be counted once timing is over. Assigning a new
  // report also frees the previous one, and that falls inside the timed loop.
  json report;
  for (auto _ : state) {
    report = farm.call(operation, farm.year());
    benchmark::DoNotOptimize(report);
  }
  // A report is either a bare array or an object with its list under "rows"; an object without
  // that key counts as an empty list. The two branches yield a copy, whose life the reference
  // extends, made after the loop and so not timed.
  const json& rows = report.is_array() ? report : report.value("rows", json::array());
  // contains() is false for an array, so list reports fall through to the row count: 12 rows give
  // 12. An object with "sales" must also hold "expenses", both numbers, since get<double>() throws
  // on anything else.
  state.counters["records"] = report.contains("sales")
                                  ? report["sales"].get<double>() + report["expenses"].get<double>()
                                  : static_cast<double>(rows.size());
}
// The second argument becomes part of the benchmark's name, as in BM_Report/ProfitAndLoss, and the
// third is passed on as the operation. A further report that takes a farm and a date range needs
// only another such line.
BENCHMARK_CAPTURE(BM_Report, ProfitAndLoss, "getProfitAndLoss")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Report, InputLog, "getInputLog")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Report, SalesLedger, "getSalesLedger")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Report, HarvestLots, "getHarvestLots")->Unit(benchmark::kMillisecond);

// One cycle's margin: every sale of its stock, direct or traced, and everything it used.
void BM_CycleMargin(benchmark::State& state) {
  TenYearFarm& farm = ten_years();
  // front() needs at least one cycle planted in 2024, which the seed provides. By the seed's
  // arithmetic a cycle of that year has about 49 sales: nine days of sales at five or six a day.
  const std::string cycle = farm.year_cycles.front();
  for (auto _ : state) benchmark::DoNotOptimize(farm.call("getCycleMargin", {{"cycleId", cycle}}));
}
BENCHMARK(BM_CycleMargin)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main(), which reads the benchmark flags; --benchmark_filter=InputLog, for example, runs
// that report alone.
BENCHMARK_MAIN();
