// Cost of one trivial call: through POST /ipc on a keep-alive connection, against the same
// handler reached by Dispatcher::dispatch in the process.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "core/dispatcher.h"
#include "host/commands.h"
#include "host/http_server.h"
#include "host/worker_pool.h"

namespace {

// The server is given this value and the client sends the same one in its header.
constexpr char kToken[] = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

ipc::Dispatcher make_dispatcher() {
  ipc::Dispatcher dispatcher;
  host::register_host_commands(dispatcher, "/tmp/acrewise.db");
  return dispatcher;
}

// The arguments are built once outside the loop, so only the dispatch and its reply are timed.
void BM_DispatchInProcess(benchmark::State& state) {
  ipc::Dispatcher dispatcher = make_dispatcher();
  nlohmann::json args = nlohmann::json::object();
  for (auto _ : state) {
    ipc::Reply reply = dispatcher.dispatch("is_online", args);
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_DispatchInProcess);

void BM_IpcRoundTrip(benchmark::State& state) {
  ipc::Dispatcher dispatcher = make_dispatcher();
  host::WorkerPool pool(4);
  host::LoopbackServer server(dispatcher, {}, kToken, &pool);
  // Port 0 lets the system pick a free port; the number returned goes into both the client's
  // address and the Origin header. Binding comes before the thread starts, so the port is known by
  // then.
  int port = server.bind(0, false);
  std::thread serving([&] { server.listen(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  // Turns off Nagle's algorithm, which can hold back small writes and add a wait to each round
  // trip.
  client.set_tcp_nodelay(true);
  const httplib::Headers headers = {{"X-Ploverly-Token", kToken},
                                    {"Origin", "http://127.0.0.1:" + std::to_string(port)}};
  const std::string body = R"({"cmd":"is_online","args":{}})";
  for (auto _ : state) {
    auto result = client.Post("/ipc", headers, body, "application/json");
    // The result is empty when no response came, so that is tested before the status is read.
    if (!result || result->status != 200) {
      state.SkipWithError("call failed");
      // SkipWithError does not end a range-for loop by itself. Leaving by break still reaches the
      // stop and join below.
      break;
    }
    benchmark::DoNotOptimize(result->body);
  }
  // stop() makes listen() return, so that join() can finish. The join is required: destroying a
  // thread that is still joinable ends the program.
  server.stop();
  serving.join();
}
BENCHMARK(BM_IpcRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
