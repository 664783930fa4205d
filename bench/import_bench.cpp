// Entering a season from a spreadsheet: 10,000 expenses as one importRecords call (one
// transaction) against the same rows as one createExpense call each, and against the rows sent in
// parts of 2,000 to a stage and imported by one call naming it (what the page does with a sheet
// too large for one call), all through the dispatcher as the page reaches them, in the same run.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/scratch_database.h"
#include "core/dispatcher.h"
#include "data/data_api.h"

namespace {

using nlohmann::json;

constexpr int kRows = 10000;

json expense_rows() {
  json rows = json::array();
  for (int i = 0; i < kRows; ++i) {
    rows.push_back(
        {{"description", "Feed " + std::to_string(i)},
         {"category", "Feed"},
         {"amount", 12.5 + i % 100},
         {"date", "2026-03-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1)},
         {"vendor", "Agro Ltd"}});
  }
  return rows;
}

struct Fixture {
  Fixture() {
    data::register_data_api(dispatcher, *db.service);
    farm_id = db.add_farm("Import");
  }
  void expect_ok(const ipc::Reply& reply) {
    if (!reply.ok) throw std::runtime_error(reply.error);
  }
  bench_support::ScratchDatabase db;
  ipc::Dispatcher dispatcher;
  std::string farm_id;
  json rows = expense_rows();
};

void BM_ImportRecords10000Expenses(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) {
    fixture.expect_ok(fixture.dispatcher.dispatch(
        "plugin:data|importRecords",
        {{"farmId", fixture.farm_id}, {"kind", "expenses"}, {"rows", fixture.rows}}));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ImportRecords10000Expenses)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StagedImport10000Expenses(benchmark::State& state) {
  Fixture fixture;
  constexpr int kPart = 2000;
  for (auto _ : state) {
    std::string stage_id;
    for (int start = 0; start < kRows; start += kPart) {
      json part(fixture.rows.begin() + start, fixture.rows.begin() + start + kPart);
      json args = {{"farmId", fixture.farm_id}, {"kind", "expenses"}, {"rows", std::move(part)}};
      if (start + kPart < kRows) {
        args["stage"] = "add";
        if (!stage_id.empty()) args["stageId"] = stage_id;
        const ipc::Reply reply = fixture.dispatcher.dispatch("plugin:data|importRecords", args);
        fixture.expect_ok(reply);
        stage_id = reply.value["stageId"].get<std::string>();
      } else {
        args["stageId"] = stage_id;
        fixture.expect_ok(fixture.dispatcher.dispatch("plugin:data|importRecords", args));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_StagedImport10000Expenses)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CreateExpenseEach10000(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) {
    for (const json& row : fixture.rows) {
      fixture.expect_ok(fixture.dispatcher.dispatch(
          "plugin:data|createExpense", {{"farmId", fixture.farm_id}, {"expense", row}}));
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CreateExpenseEach10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
