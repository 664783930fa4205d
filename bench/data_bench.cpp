// Costs of the data operations that dominate sign-in and the farm list, each next to a baseline
// measured in the same run: the legacy digest for the KDF, and one plain indexed select for
// the farm list.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/scratch_database.h"
#include "bridge/bridge.h"
#include "core/log.h"
#include "data/accounts/users.h"
#include "data/database_service.h"
#include "data/farms/farms.h"
#include "schema/migrations.h"

namespace {

using Fixture = bench_support::ScratchDatabase;

// Needs no database: the figure is the digest of one fixed password alone.
void BM_LegacyDigest(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(data::hash_password("correct horse battery"));
}
BENCHMARK(BM_LegacyDigest);

// The database is local, so each run starts on a new one, and the counter gives each iteration an
// address not used before in it. The iteration count is fixed at 10, so a run adds ten accounts.
void BM_CreateLocalUser(benchmark::State& state) {
  Fixture fixture;
  int n = 0;
  for (auto _ : state) {
    auto email = "user" + std::to_string(n++) + "@example.com";
    benchmark::DoNotOptimize(
        data::create_local_user(*fixture.service, email, "correct horse battery", "A Farmer"));
  }
}
BENCHMARK(BM_CreateLocalUser)->Unit(benchmark::kMillisecond)->Iterations(10);

// The account is created before the loop, so only the check of its password is timed.
void BM_VerifyUserCredentials(benchmark::State& state) {
  Fixture fixture;
  data::create_local_user(*fixture.service, "farmer@example.com", "correct horse battery",
                          "A Farmer");
  for (auto _ : state) {
    bool ok = data::verify_user_credentials(*fixture.service, "farmer@example.com",
                                            "correct horse battery");
    // A refused sign-in may take another path with another cost, so its time must not pass as a
    // result.
    if (!ok) state.SkipWithError("verification failed");
  }
}
BENCHMARK(BM_VerifyUserCredentials)->Unit(benchmark::kMillisecond)->Iterations(10);

// Must cost what a known account costs, or the answer tells which accounts exist.
void BM_VerifyUnknownEmail(benchmark::State& state) {
  // No account is created for the address looked up below.
  Fixture fixture;
  for (auto _ : state) {
    if (data::verify_user_credentials(*fixture.service, "nobody@example.com", "correct horse"))
      state.SkipWithError("an unknown account signed in");
  }
}
BENCHMARK(BM_VerifyUnknownEmail)->Unit(benchmark::kMillisecond)->Iterations(10);

// One owner with 1,000 farms, "Farm 0" to "Farm 999". The base class is constructed first, so
// `service` is ready when this constructor uses it.
struct FarmFixture : Fixture {
  std::string user_id;
  FarmFixture() {
    auto user = data::create_local_user(*service, "owner@example.com", "Owner#pw1", "Owner");
    user_id = user["id"].get<std::string>();
    for (int i = 0; i < 1000; ++i) {
      data::create_farm(*service, user_id, "Farm " + std::to_string(i), "Somewhere", std::nullopt);
    }
  }
};

void BM_GetFarmsForUser1000(benchmark::State& state) {
  // Static, so the farms are created once however often the library calls this function.
  // BM_PlainFarmSelect1000 has a static of its own, so the two read separate databases with the
  // same content.
  static FarmFixture fixture;
  for (auto _ : state) {
    auto rows = data::get_farms_for_user(*fixture.service, fixture.user_id);
    // Guards the comparison: both benchmarks must return all 1,000 farms, or their times would not
    // be for the same work.
    if (rows.size() != 1000) state.SkipWithError("expected 1000 farms");
  }
}
BENCHMARK(BM_GetFarmsForUser1000)->Unit(benchmark::kMillisecond);

void BM_PlainFarmSelect1000(benchmark::State& state) {
  static FarmFixture fixture;
  for (auto _ : state) {
    // Taken inside the loop, so the baseline includes the cost of getting the database for each
    // read.
    auto lease = fixture.service->getDatabase();
    auto rows = lease->select("SELECT * FROM farms WHERE owner_id = $1", {fixture.user_id});
    if (rows.size() != 1000) state.SkipWithError("expected 1000 farms");
  }
}
BENCHMARK(BM_PlainFarmSelect1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
