// The database the data tests work on: a real SQLite file in a scratch folder with the versioned
// migrations bound, behind the DatabaseService (which runs the runtime upgrades on first use).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "bridge/connection.h"
#include "core/dispatcher.h"
#include "data/database_service.h"
#include "tests/test_support.h"

namespace testing_support {

struct DataDb {
  DataDb();

  nlohmann::ordered_json select(const std::string& sql,
                                const nlohmann::json& values = nlohmann::json::array());
  void execute(const std::string& sql, const nlohmann::json& values = nlohmann::json::array());
  // An account <id>@example.com named "User <id>" unless a name is given.
  void add_user(const std::string& id);
  void add_user(const std::string& id, const std::string& full_name);
  // Saves the user's permission of `type` on the farm.
  void grant(const std::string& user_id, const std::string& farm_id, const std::string& type,
             bool active = true);

  TempDir dir;
  bridge::Bridge bridge{dir.path()};
  data::DatabaseService service{bridge};
};

// A DataDb whose data operations are also reachable by name, as the page calls them, with user
// "alice" ("Alice") to own farms.
struct DataApiDb : DataDb {
  DataApiDb();

  // The operation's result; a refusal fails the test with its text.
  nlohmann::ordered_json call(const std::string& operation, const nlohmann::json& args);

  ipc::Dispatcher dispatcher;
};

// Seeds user 'u', farm 'f', crop type 't' and crop cycle 'c': the parents a sale row needs.
void seed_crop_cycle(bridge::Connection& db);

}  // namespace testing_support
