// Livestock operations on the call channel.
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/livestock.h"

namespace data {

void register_livestock_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "getLivestockByFarm", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return get_livestock_by_farm(service, api::string_arg(args, "farmId"));
           });

  api::add(dispatcher, "createLivestock",
           {api::required_arg("farmId"), api::required_arg("animal", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             return create_livestock(service, api::string_arg(args, "farmId"),
                                     api::object_arg(args, "animal"));
           });

  api::add(dispatcher, "updateLivestock",
           {api::required_arg("animalId"), api::required_arg("changes", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             update_livestock(service, api::string_arg(args, "animalId"),
                              api::object_arg(args, "changes"));
             return nullptr;
           });

  api::add(dispatcher, "deleteLivestock", {api::required_arg("animalId")},
           [&service](const json& args) -> ordered_json {
             delete_livestock(service, api::string_arg(args, "animalId"));
             return nullptr;
           });
}

}  // namespace data
