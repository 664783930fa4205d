// Farm settings operations on the call channel.
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/farms/settings.h"

namespace data {

// The handlers hold `service` by reference, so it has to outlive the dispatcher that keeps them.
// Each handler reads its arguments by the names given in its own argument list; a renamed argument
// must change in both places.
void register_settings_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "getFarmSettings", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return get_farm_settings(service, api::string_arg(args, "farmId"));
           });

  api::add(dispatcher, "saveFarmSettings", {api::required_arg("settings", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             save_farm_settings(service, api::object_arg(args, "settings"));
             return nullptr;
           });

  // Goes straight to creation without looking for a stored row first; getOrCreateFarmSettings is
  // the call for a farm that may already have one.
  api::add(dispatcher, "createFarmSettings", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return create_farm_settings(service, api::string_arg(args, "farmId"));
           });

  api::add(dispatcher, "getOrCreateFarmSettings", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return get_or_create_farm_settings(service, api::string_arg(args, "farmId"));
           });

  // The only one of these operations that takes a userId, because the update is tied to that
  // user's permission on the farm. The save above takes just the record.
  api::add(dispatcher, "updateFarmSettings",
           {api::required_arg("userId"), api::required_arg("farmId"),
            api::required_arg("changes", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             update_farm_settings(service, api::string_arg(args, "userId"),
                                  api::string_arg(args, "farmId"),
                                  api::object_arg(args, "changes"));
             return nullptr;
           });
}

}  // namespace data
