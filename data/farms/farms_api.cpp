// Farm and permission operations on the call channel.
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/farms/farms.h"

namespace data {

// Each call is a thin adapter: its argument list says what the call takes, and its handler unpacks
// those values by name and passes them to one data function. The handlers hold `service` by
// reference, so it must outlive them for as long as the dispatcher can run them.
void register_farms_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "saveFarm", {api::required_arg("farm", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             // The record is parsed before save_farm is entered, so if farm_from_json throws,
             // nothing has been written.
             save_farm(service, farm_from_json(api::object_arg(args, "farm")));
             return nullptr;
           });

  api::add(dispatcher, "getFarmsForUser", {api::required_arg("userId")},
           [&service](const json& args) -> ordered_json {
             return get_farms_for_user(service, api::string_arg(args, "userId"));
           });

  api::add(dispatcher, "createFarm",
           {api::required_arg("userId"), api::required_arg("name"), api::optional_arg("location"),
            api::optional_arg("description"), api::optional_arg("farmType")},
           [&service](const json& args) -> ordered_json {
             // A missing farmType becomes kDefaultFarmType here, while a missing location or
             // description is passed on as an empty optional.
             return to_json(create_farm(
                 service, api::string_arg(args, "userId"), api::string_arg(args, "name"),
                 api::optional_string_arg(args, "location"),
                 api::optional_string_arg(args, "description"),
                 api::optional_string_arg(args, "farmType").value_or(kDefaultFarmType)));
           });

  api::add(dispatcher, "updateFarm",
           {api::required_arg("userId"), api::required_arg("farmId"), api::required_arg("name"),
            api::optional_arg("location"), api::optional_arg("description"),
            api::optional_arg("farmType")},
           [&service](const json& args) -> ordered_json {
             // No default is filled in for farmType, unlike createFarm: update_farm receives the
             // empty optional and can tell "not sent" from a chosen type.
             update_farm(service, api::string_arg(args, "userId"), api::string_arg(args, "farmId"),
                         api::string_arg(args, "name"), api::optional_string_arg(args, "location"),
                         api::optional_string_arg(args, "description"),
                         api::optional_string_arg(args, "farmType"));
             return nullptr;
           });

  api::add(dispatcher, "saveFarmPermission", {api::required_arg("permission", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             // The permission travels as one whole record; save_farm_permission works out from it
             // whether to grant, change or withdraw.
             save_farm_permission(service,
                                  farm_permission_from_json(api::object_arg(args, "permission")));
             return nullptr;
           });
}

}  // namespace data
