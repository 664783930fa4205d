/*
 * Sets up a throwaway database in a uniquely named temporary folder, and creates one owner account
 * that all farms added later share.
 */
#include "bench/scratch_database.h"

#include "core/log.h"
#include "data/accounts/users.h"
#include "schema/migrations.h"

namespace bench_support {

ScratchDatabase::ScratchDatabase() {
  logging::set_min_level(logging::Level::kError);
  dir = std::filesystem::temp_directory_path() /
        ("ploverly-bench-" + data::DatabaseService::random_uuid());
  bridge = std::make_unique<bridge::Bridge>(dir);
  bridge->bind_migrations(data::kDatabaseName, schema::versioned_migrations());
  service = std::make_unique<data::DatabaseService>(*bridge);
}

ScratchDatabase::~ScratchDatabase() {
  // The service was built on the bridge, so it goes first, and both go before their folder is
  // deleted.
  service.reset();
  bridge.reset();
  // With an error code, a failed removal cannot throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

std::string ScratchDatabase::add_farm(const std::string& name, const std::string& farm_type) {
  if (owner_id.empty()) {
    owner_id = data::create_local_user(*service, "owner@example.com", "Owner#pw1", "Owner")["id"]
                   .get<std::string>();
  }
  return data::create_farm(*service, owner_id, name, "Somewhere", std::nullopt, farm_type).id;
}

}  // namespace bench_support
