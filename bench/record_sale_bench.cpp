// Recording 1,000 sales over the loopback server's real POST /ipc: one recordSale call each,
// against the same sales written the way a page would write them over the SQL bridge, one
// call per statement (read the item, insert the sale, update the item, insert the movement).
// The replay runs twice: with each statement committing on its own, and wrapped in BEGIN/COMMIT
// calls so that it is as all-or-nothing as recordSale (two more calls a sale). Both write the
// same rows to a real file in a fresh folder (WAL, synchronous FULL: one fsync per commit).
//
// In process, without the channel: recordSale through the dispatcher against the same four
// statements run raw (sqlite3_* calls, statements prepared once) in one BEGIN IMMEDIATE/COMMIT,
// which is the least any all-or-nothing sale costs. The counter `statements` is how many
// statements recordSale ran per sale (its checks and lookups beside the four writes and reads).
//
// Each multi-statement operation (recordSale, processHarvest, startCropCycle) is also set beside
// exactly the SQL it ran: one host runs it through the dispatcher while every statement and its
// values are recorded (not timed), another host set up the same way runs it again for the
// timing, and a copy of the first host's file as it was before the calls replays the recorded
// statements raw (prepared once, one BEGIN IMMEDIATE/COMMIT per call). The difference is the
// call's own cost: arguments, checks in C++, JSON rows in and out, the bridge's bindings.
// 2,000 calls a repetition, and repetitions in random order (both sides take turns), because a
// few hundred calls on a shared machine left the ratio to chance.
//
// Usage: build/bench/record_sale_bench [--benchmark_repetitions=N]
//   PLOVERLY_BENCH_DIR=DIR puts the database on another file system (default: the temp folder).
//   --benchmark_enable_random_interleaving=false runs each benchmark's repetitions in a row.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/statement_replay.h"
#include "bridge/bridge.h"
#include "core/dispatcher.h"
#include "core/log.h"
#include "data/accounts/users.h"
#include "data/crops/crop_cycles.h"
#include "data/crops/crop_types.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/farms/farms.h"
#include "data/stock/inventory.h"
#include "host/http_server.h"
#include "host/sql_service.h"
#include "host/worker_pool.h"
#include "schema/migrations.h"

namespace {

using nlohmann::json;

constexpr char kToken[] = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr char kDb[] = "sqlite:acrewise.db";
constexpr int kSales = 1000;

constexpr char kSelectItemSql[] =
    "SELECT quantity, unit, unit_cost, min_stock_level FROM inventory WHERE id = $1";
constexpr char kInsertSaleSql[] =
    "INSERT INTO sales (id, crop_cycle_id, farm_id, inventory_id, quantity, unit, unit_price, "
    "currency, total_value, quality_grade, packaging_type, sale_date, customer_name, "
    "payment_terms, payment_status, delivery_status, status, discount_percentage, "
    "discount_amount, tax_percentage, tax_amount, final_amount, commission_percentage, "
    "commission_amount, net_amount, created_at, updated_at) "
    "VALUES ($1, NULL, $2, $3, $4, $5, $6, 'GHS', $7, 'standard', 'bags', $8, $9, 'immediate', "
    "'pending', 'pending', 'pending', 0, 0, 0, 0, $7, 0, 0, $7, $10, $10)";
constexpr char kUpdateItemSql[] =
    "UPDATE inventory SET quantity = $1, status = $2, total_value = $3, updated_at = $4 "
    "WHERE id = $5";
constexpr char kInsertMovementSql[] =
    "INSERT INTO inventory_movements (id, inventory_id, farm_id, movement_type, quantity_change, "
    "previous_quantity, new_quantity, reason, movement_date, created_at) "
    "VALUES ($1, $2, $3, 'out', $4, $5, $6, $7, $8, $8)";

// The host's loopback server with the SQL bridge and the data operations, on a fresh folder
// holding one farm and one item with stock for every sale of the run.
struct Host {
  std::filesystem::path dir;
  bridge::Bridge bridge;
  data::DatabaseService service{bridge};
  ipc::Dispatcher dispatcher;
  host::WorkerPool pool{4};
  std::unique_ptr<host::LoopbackServer> server;
  std::thread serving;
  std::unique_ptr<httplib::Client> client;
  httplib::Headers headers;
  std::string farm_id;
  std::string item_id;

  static std::filesystem::path fresh_dir() {
    const char* base = std::getenv("PLOVERLY_BENCH_DIR");
    return (base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
           ("ploverly-sale-bench-" + data::DatabaseService::random_uuid());
  }

  Host() : dir(fresh_dir()), bridge(dir) {
    logging::set_min_level(logging::Level::kError);
    bridge.bind_migrations(kDb, schema::versioned_migrations());
    host::register_sql_service(dispatcher, bridge);
    data::register_data_api(dispatcher, service);
    const auto user = data::create_local_user(service, "owner@example.com", "Owner#pw1", "Owner");
    farm_id = data::create_farm(service, user["id"].get<std::string>(), "Farm", std::nullopt,
                                std::nullopt)
                  .id;
    data::NewInventoryItem item;
    item.product_name = "Maize";
    item.product_type = "finished_goods";
    item.unit = "bags";
    item.quantity = 1e9;
    item.unit_cost = 20;
    item_id = data::create_inventory_item(service, farm_id, item)["id"].get<std::string>();

    server = std::make_unique<host::LoopbackServer>(dispatcher, resources::Table{}, kToken, &pool);
    const int port = server->bind(0, false);
    serving = std::thread([this] { server->listen(); });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    headers = {{"X-Ploverly-Token", kToken},
               {"Origin", "http://127.0.0.1:" + std::to_string(port)}};
  }

  ~Host() {
    client.reset();
    server->stop();
    serving.join();
    bridge.close(std::nullopt);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  json call(const std::string& cmd, const json& args) {
    auto result = client->Post("/ipc", headers, json({{"cmd", cmd}, {"args", args}}).dump(),
                               "application/json");
    if (!result || result->status != 200) {
      throw std::runtime_error(cmd + " failed: " + (result ? result->body : "no answer"));
    }
    return json::parse(result->body)["result"];
  }

  json sql(const char* kind, const char* query, json values) {
    return call(std::string("plugin:sql|") + kind,
                {{"db", kDb}, {"query", query}, {"values", std::move(values)}});
  }
};

std::string sale_id(int n) { return "bench-sale-" + std::to_string(n); }

void record_one_call(Host& host, int n) {
  host.call("plugin:data|recordSale", {{"farmId", host.farm_id},
                                       {"sale",
                                        {{"inventory_id", host.item_id},
                                         {"crop_cycle_id", "general"},
                                         {"quantity", 2},
                                         {"unit", "bags"},
                                         {"unit_price", 35},
                                         {"currency", "GHS"},
                                         {"quality_grade", "standard"},
                                         {"packaging_type", "bags"},
                                         {"sale_date", "2026-03-01"},
                                         {"customer_name", "Customer " + std::to_string(n)},
                                         {"payment_terms", "immediate"}}}});
}

void record_by_statements(Host& host, int n, bool in_transaction) {
  if (in_transaction) host.sql("execute", "BEGIN IMMEDIATE", json::array());
  const json item = host.sql("select", kSelectItemSql, json::array({host.item_id})).at(0);
  const double previous = item["quantity"].get<double>();
  const double quantity = 2;
  const double now_left = previous - quantity;
  const std::string now = data::DatabaseService::now_iso();
  const std::string customer = "Customer " + std::to_string(n);
  host.sql("execute", kInsertSaleSql,
           json::array({sale_id(n), host.farm_id, host.item_id, quantity, "bags", 35.0,
                        quantity * 35.0, "2026-03-01", customer, now}));
  const double minimum =
      item["min_stock_level"].is_number() ? item["min_stock_level"].get<double>() : 0;
  const char* status = now_left == 0         ? "out_of_stock"
                       : now_left <= minimum ? "low_stock"
                                             : "in_stock";
  host.sql("execute", kUpdateItemSql,
           json::array(
               {now_left, status, now_left * item["unit_cost"].get<double>(), now, host.item_id}));
  host.sql("execute", kInsertMovementSql,
           json::array({"bench-move-" + std::to_string(n), host.item_id, host.farm_id, -quantity,
                        previous, now_left, "Sale to " + customer, now}));
  if (in_transaction) host.sql("execute", "COMMIT", json::array());
}

void BM_RecordSale_OneCall(benchmark::State& state) {
  Host host;
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSales; ++i) record_one_call(host, n++);
  }
  state.counters["sales"] = kSales;
}
BENCHMARK(BM_RecordSale_OneCall)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RecordSale_StatementPerCall(benchmark::State& state) {
  Host host;
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSales; ++i) record_by_statements(host, n++, false);
  }
  state.counters["sales"] = kSales;
}
BENCHMARK(BM_RecordSale_StatementPerCall)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RecordSale_StatementPerCallInTransaction(benchmark::State& state) {
  Host host;
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSales; ++i) record_by_statements(host, n++, true);
  }
  state.counters["sales"] = kSales;
}
BENCHMARK(BM_RecordSale_StatementPerCallInTransaction)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

json sale_args(Host& host, int n) {
  return {{"farmId", host.farm_id},
          {"sale",
           {{"inventory_id", host.item_id},
            {"crop_cycle_id", "general"},
            {"quantity", 2},
            {"unit", "bags"},
            {"unit_price", 35},
            {"currency", "GHS"},
            {"quality_grade", "standard"},
            {"packaging_type", "bags"},
            {"sale_date", "2026-03-01"},
            {"customer_name", "Customer " + std::to_string(n)},
            {"payment_terms", "immediate"}}}};
}

int count_statement(unsigned, void* context, void*, void*) {
  ++*static_cast<long*>(context);
  return 0;
}

void BM_RecordSale_InProcess(benchmark::State& state) {
  Host host;
  long statements = 0;
  {
    auto lease = host.service.getDatabase();
    sqlite3_trace_v2(lease->handle(), SQLITE_TRACE_STMT, count_statement, &statements);
  }
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSales; ++i) {
      ipc::Reply reply = host.dispatcher.dispatch("plugin:data|recordSale", sale_args(host, n++));
      if (!reply.ok) state.SkipWithError(reply.error.c_str());
    }
  }
  auto lease = host.service.getDatabase();
  sqlite3_trace_v2(lease->handle(), 0, nullptr, nullptr);
  state.counters["sales"] = kSales;
  state.counters["statements"] = static_cast<double>(statements) / n;
}
BENCHMARK(BM_RecordSale_InProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

struct Raw {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement(const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db));
    }
    return raw;
  }
  void run(sqlite3_stmt* statement) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
    }
    sqlite3_reset(statement);
  }
};

void text(sqlite3_stmt* statement, int slot, const std::string& value) {
  sqlite3_bind_text(statement, slot, value.c_str(), static_cast<int>(value.size()),
                    SQLITE_TRANSIENT);
}

void BM_RecordSale_RawTransaction(benchmark::State& state) {
  Host host;
  Raw raw;
  sqlite3_open_v2((host.dir / "acrewise.db").c_str(), &raw.db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_busy_timeout(raw.db, 5000);
  sqlite3_exec(raw.db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
  sqlite3_stmt* begin = raw.statement("BEGIN IMMEDIATE");
  sqlite3_stmt* commit = raw.statement("COMMIT");
  sqlite3_stmt* select = raw.statement(kSelectItemSql);
  sqlite3_stmt* insert_sale = raw.statement(kInsertSaleSql);
  sqlite3_stmt* update_item = raw.statement(kUpdateItemSql);
  sqlite3_stmt* insert_movement = raw.statement(kInsertMovementSql);
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSales; ++i, ++n) {
      raw.run(begin);
      text(select, 1, host.item_id);
      sqlite3_step(select);
      const double previous = sqlite3_column_double(select, 0);
      const double unit_cost = sqlite3_column_double(select, 2);
      const double minimum = sqlite3_column_double(select, 3);
      sqlite3_reset(select);
      const double quantity = 2;
      const double left = previous - quantity;
      const std::string now = data::DatabaseService::now_iso();
      const std::string customer = "Customer " + std::to_string(n);
      text(insert_sale, 1, host.service.generate_id());
      text(insert_sale, 2, host.farm_id);
      text(insert_sale, 3, host.item_id);
      sqlite3_bind_double(insert_sale, 4, quantity);
      text(insert_sale, 5, "bags");
      sqlite3_bind_double(insert_sale, 6, 35);
      sqlite3_bind_double(insert_sale, 7, quantity * 35);
      text(insert_sale, 8, "2026-03-01");
      text(insert_sale, 9, customer);
      text(insert_sale, 10, now);
      raw.run(insert_sale);
      sqlite3_bind_double(update_item, 1, left);
      text(update_item, 2, left == 0 ? "out_of_stock" : left <= minimum ? "low_stock" : "in_stock");
      sqlite3_bind_double(update_item, 3, left * unit_cost);
      text(update_item, 4, now);
      text(update_item, 5, host.item_id);
      raw.run(update_item);
      text(insert_movement, 1, host.service.generate_id());
      text(insert_movement, 2, host.item_id);
      text(insert_movement, 3, host.farm_id);
      sqlite3_bind_double(insert_movement, 4, -quantity);
      sqlite3_bind_double(insert_movement, 5, previous);
      sqlite3_bind_double(insert_movement, 6, left);
      text(insert_movement, 7, "Sale to " + customer);
      text(insert_movement, 8, now);
      raw.run(insert_movement);
      raw.run(commit);
    }
  }
  for (sqlite3_stmt* statement :
       {begin, commit, select, insert_sale, update_item, insert_movement}) {
    sqlite3_finalize(statement);
  }
  sqlite3_close(raw.db);
  state.counters["sales"] = kSales;
}
BENCHMARK(BM_RecordSale_RawTransaction)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Each operation beside its own statements run raw ------------------------------------

constexpr int kCalls = 2000;

// A host with a crop type and one cycle beside the item, for the crop operations.
struct CropHost : Host {
  nlohmann::ordered_json crop_type;
  nlohmann::ordered_json cycle;
  CropHost() {
    crop_type = data::create_crop_type(
        service, farm_id,
        {{"name", "Tomatoes"}, {"variety", "Roma"}, {"yield_unit", "kg"}, {"area_unit", "acres"}});
    cycle = data::start_crop_cycle(service, crop_type, farm_id,
                                   {{"cycle_name", "Main"}, {"planting_date", "2025-03-01"}},
                                   json::array());
  }
};

// Distinct days, so that batch numbers (per cycle and day) never run out.
std::string day_of(int n) {
  const auto two = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
  return std::to_string(2025 + n / 336) + "-" + two(1 + n / 28 % 12) + "-" + two(1 + n % 28);
}

struct Operation {
  const char* command;
  json (*args)(CropHost& host, int n);
};

const Operation kOperations[] = {
    {"recordSale", [](CropHost& host, int n) { return sale_args(host, n); }},
    {"processHarvest",
     [](CropHost& host, int n) -> json {
       return {{"farmId", host.farm_id},
               {"cycle", host.cycle},
               {"harvest",
                {{"quantity", 110},
                 {"unit", "kg"},
                 {"quality_grade", "good"},
                 {"harvest_date", day_of(n)}}},
               {"productName", "Tomatoes (Roma)"},
               {"classification", "finished_goods"},
               {"salesChannels", {"restaurant", "online"}},
               {"unitCost", 4},
               {"location", "Cold room"},
               {"reorderPoint", 5},
               {"repackaging",
                {{"package_size", 5},
                 {"package_unit", "kg"},
                 {"packaging_type", "bags"},
                 {"packaging_material", "jute"}}}};
     }},
    {"startCropCycle",
     [](CropHost& host, int n) -> json {
       return {
           {"cropType", host.crop_type},
           {"farmId", host.farm_id},
           {"form", {{"cycle_name", "Cycle " + std::to_string(n)}, {"planting_date", day_of(n)}}},
           {"usages", {{{"itemId", host.item_id}, {"quantityUsed", 3}, {"notes", "seed"}}}}};
     }},
};

void call_or_fail(benchmark::State& state, CropHost& host, const Operation& operation, int n) {
  ipc::Reply reply = host.dispatcher.dispatch(std::string("plugin:data|") + operation.command,
                                              operation.args(host, n));
  if (!reply.ok) state.SkipWithError(reply.error.c_str());
}

void BM_Operation_InProcess(benchmark::State& state) {
  const Operation& operation = kOperations[state.range(0)];
  CropHost host;
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) call_or_fail(state, host, operation, n++);
  }
  state.SetLabel(operation.command);
  state.counters["calls"] = kCalls;
}
BENCHMARK(BM_Operation_InProcess)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Operation_RawReplay(benchmark::State& state) {
  const Operation& operation = kOperations[state.range(0)];
  CropHost host;
  const std::filesystem::path copy = host.dir.string() + "-before.db";
  sqlite3* handle = nullptr;
  {
    auto lease = host.service.getDatabase();
    handle = lease->handle();
    sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    std::filesystem::copy_file(host.dir / "acrewise.db", copy);
  }
  std::vector<bench::RecordedCall> calls;
  double statements = 0;
  {
    bench::StatementRecorder recorder(handle);
    for (int n = 0; n < kCalls; ++n) {
      call_or_fail(state, host, operation, n);
      calls.push_back(recorder.take());
      statements += static_cast<double>(calls.back().size());
    }
  }
  {
    bench::RawReplay replay(copy.string());
    for (auto _ : state) {
      for (const bench::RecordedCall& call : calls) replay.run(call);
    }
  }
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::remove(copy.string() + suffix, ignored);
  }
  state.SetLabel(operation.command);
  state.counters["calls"] = kCalls;
  state.counters["statements"] = statements / kCalls;
}
BENCHMARK(BM_Operation_RawReplay)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Repetitions run in random order unless the command line says otherwise, so that each operation
// and its raw replay take turns through the same spells of load on a shared machine.
int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  const bool chosen = std::any_of(args.begin(), args.end(), [](const char* arg) {
    return std::string_view(arg).starts_with("--benchmark_enable_random_interleaving");
  });
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  if (!chosen) args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
