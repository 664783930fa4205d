#include "host/sql_service.h"

#include <sqlite3.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "bridge/bridge.h"
#include "core/dispatcher.h"

namespace host {
namespace {

using ipc::ArgKind;
using nlohmann::json;

constexpr const char* kNames[] = {"plugin:sql|load", "plugin:sql|execute", "plugin:sql|select",
                                  "plugin:sql|close"};

json values_of(const json& args) {
  auto found = args.find("values");
  return found == args.end() || found->is_null() ? json::array() : *found;
}

// Set on every statement, not at load: the data layer may have opened the connection first.
bridge::Lease page_lease(bridge::Bridge& bridge, const json& args) {
  bridge::Lease lease = bridge.acquire(args.at("db"));
  sqlite3_limit(lease->handle(), SQLITE_LIMIT_LENGTH, kPageSqlMaxLength);
  return lease;
}

}  // namespace

void register_sql_service(ipc::Dispatcher& dispatcher, bridge::Bridge& bridge) {
  dispatcher.add("plugin:sql|load", {{"db", ArgKind::kString}},
                 [&bridge](const json& args) { return json(bridge.load(args.at("db"))); });
  dispatcher.add(
      "plugin:sql|execute",
      {{"db", ArgKind::kString}, {"query", ArgKind::kString}, {"values", ArgKind::kArray, false}},
      [&bridge](const json& args) {
        bridge::Lease lease = page_lease(bridge, args);
        bridge::ExecResult result =
            lease->execute(args.at("query").get_ref<const std::string&>(), values_of(args));
        return json::array({result.rows_affected, result.last_insert_id});
      });
  dispatcher.add(
      "plugin:sql|select",
      {{"db", ArgKind::kString}, {"query", ArgKind::kString}, {"values", ArgKind::kArray, false}},
      [&bridge](const json& args) {
        bridge::Lease lease = page_lease(bridge, args);
        return lease->select(args.at("query").get_ref<const std::string&>(), values_of(args),
                             {kPageSqlMaxRows, kPageSqlMaxAnswerBytes});
      });
  dispatcher.add("plugin:sql|close", {{"db", ArgKind::kString, false}},
                 [&bridge](const json& args) {
                   std::optional<std::string> db;
                   if (auto found = args.find("db"); found != args.end() && found->is_string())
                     db = *found;
                   return json(bridge.close(db));
                 });
}

void register_sql_refusal(ipc::Dispatcher& dispatcher) {
  for (const char* name : kNames) {
    dispatcher.add(name, {}, [name = std::string(name)](const json&) -> json {
      throw std::runtime_error(name +
                               " is not available: the interface reaches the database through "
                               "data operations only (start ploverly with --allow-page-sql to "
                               "allow raw SQL while developing)");
    });
  }
}

}  // namespace host
