// Livestock operations on the call channel.
#include <utility>
#include <vector>

#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/livestock/livestock.h"
#include "data/livestock/livestock_page.h"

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

  api::add(
      dispatcher, "deleteLivestock", {api::required_arg("animalId")},
      [&service](const json& args) -> ordered_json {
        return {{"deletedEntryId", delete_livestock(service, api::string_arg(args, "animalId"))}};
      });

  std::vector<ipc::Arg> page_filters{api::required_arg("farmId"), api::optional_arg("search"),
                                     api::optional_arg("type"), api::optional_arg("health"),
                                     api::required_arg("today")};
  for (ipc::Arg& arg : page_args()) page_filters.push_back(std::move(arg));
  api::add(dispatcher, "listLivestockPage", std::move(page_filters),
           [&service](const json& args) -> ordered_json {
             LivestockQuery query;
             query.search = api::optional_string_arg(args, "search").value_or("");
             query.type = api::optional_string_arg(args, "type").value_or("all");
             query.health = api::optional_string_arg(args, "health").value_or("all");
             query.today = api::string_arg(args, "today");
             return list_livestock_page(service, api::string_arg(args, "farmId"), query,
                                        page_of(args));
           });
}

}  // namespace data
