/*
 * Gives the data tests a migrated database and short ways to fill and query it. Constructing a
 * DataDb binds the migrations to the bridge, which has to happen before the first getDatabase call
 * opens the file. The helpers then reach the database through the service, so tests and the
 * operations under test share one database. DataApiDb adds alice and registers the operations on a
 * dispatcher, so that call takes the same route by name.
 */
#include "tests/data_fixture.h"

#include <gtest/gtest.h>

#include "data/data_api.h"
#include "data/farms/farms.h"
#include "schema/migrations.h"

namespace testing_support {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr char kCreatedAt[] = "2024-01-01T00:00:00.000Z";

constexpr char kInsertUserSql[] =
    "INSERT INTO users (id, email, full_name, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $4)";

// Each row stamped with $1.
constexpr const char* kSeedCropCycleSql[] = {
    "INSERT INTO users (id, email, full_name, created_at, updated_at) "
    "VALUES ('u', 'u@x', 'U', $1, $1)",
    "INSERT INTO farms (id, name, owner_id, created_at, updated_at) "
    "VALUES ('f', 'F', 'u', $1, $1)",
    "INSERT INTO crop_types (id, farm_id, name, created_at, updated_at) "
    "VALUES ('t', 'f', 'Yam', $1, $1)",
    "INSERT INTO crop_cycles (id, farm_id, crop_type_id, created_at, updated_at) "
    "VALUES ('c', 'f', 't', $1, $1)",
};

}  // namespace

DataDb::DataDb() { bridge.bind_migrations(data::kDatabaseName, schema::versioned_migrations()); }

ordered_json DataDb::select(const std::string& sql, const json& values) {
  auto lease = service.getDatabase();
  return lease->select(sql, values);
}

void DataDb::execute(const std::string& sql, const json& values) {
  auto lease = service.getDatabase();
  lease->execute(sql, values);
}

void DataDb::add_user(const std::string& id) { add_user(id, "User " + id); }

void DataDb::add_user(const std::string& id, const std::string& full_name) {
  execute(kInsertUserSql, json::array({id, id + "@example.com", full_name, kCreatedAt}));
}

// Granting again for the same farm and user changes the type and the active flag in place; the
// first row's id and granted_at stay.
void DataDb::grant(const std::string& user_id, const std::string& farm_id, const std::string& type,
                   bool active) {
  // Planted directly: the saveFarmPermission operation is held to the people rules.
  execute(
      "INSERT INTO farm_permissions (id, farm_id, user_id, permission_type, granted_at, "
      "is_active) VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (farm_id, user_id) DO UPDATE SET "
      "permission_type = excluded.permission_type, is_active = excluded.is_active",
      json::array({service.generate_id(), farm_id, user_id, type, data::DatabaseService::now_iso(),
                   active ? 1 : 0}));
}

// The array runs parents first: the farm names the user, the crop type names the farm, and the
// cycle names both farm and crop type.
void seed_crop_cycle(bridge::Connection& db) {
  for (const char* sql : kSeedCropCycleSql) db.execute(sql, json::array({kCreatedAt}));
}

DataApiDb::DataApiDb() {
  add_user("alice", "Alice");
  data::register_data_api(dispatcher, service);
}

ordered_json DataApiDb::call(const std::string& operation, const json& args) {
  ipc::Reply reply = dispatcher.dispatch("plugin:data|" + operation, args);
  // EXPECT records the failure without returning, since a gtest ASSERT cannot be used in a
  // function that returns a value.
  EXPECT_TRUE(reply.ok) << operation << ": " << reply.error;
  return reply.value;
}

}  // namespace testing_support
