#include "host/sql_service.h"

#include <optional>
#include <string>

#include "bridge/bridge.h"
#include "core/dispatcher.h"

namespace host {
namespace {

using ipc::ArgKind;
using nlohmann::json;

json values_of(const json& args) {
  auto found = args.find("values");
  return found == args.end() || found->is_null() ? json::array() : *found;
}

}  // namespace

void register_sql_service(ipc::Dispatcher& dispatcher, bridge::Bridge& bridge) {
  dispatcher.add("plugin:sql|load", {{"db", ArgKind::kString}},
                 [&bridge](const json& args) { return json(bridge.load(args.at("db"))); });
  dispatcher.add(
      "plugin:sql|execute",
      {{"db", ArgKind::kString}, {"query", ArgKind::kString}, {"values", ArgKind::kArray, false}},
      [&bridge](const json& args) {
        return bridge.execute(args.at("db"), args.at("query"), values_of(args));
      });
  dispatcher.add(
      "plugin:sql|select",
      {{"db", ArgKind::kString}, {"query", ArgKind::kString}, {"values", ArgKind::kArray, false}},
      [&bridge](const json& args) {
        return bridge.select(args.at("db"), args.at("query"), values_of(args));
      });
  dispatcher.add("plugin:sql|close", {{"db", ArgKind::kString, false}},
                 [&bridge](const json& args) {
                   std::optional<std::string> db;
                   if (auto found = args.find("db"); found != args.end() && found->is_string())
                     db = *found;
                   return json(bridge.close(db));
                 });
}

}  // namespace host
