// Crop cycle operations on the call channel.
#include "data/api_support.h"
#include "data/crops/crop_cycles.h"
#include "data/crops/stock_usage.h"
#include "data/data_api.h"
#include "data/database_service.h"

namespace data {

// Binds each crop cycle operation to its call name. A handler reads its arguments with the api
// helpers, makes one data call and returns its JSON, adding no rules of its own. The handlers hold
// `service` by reference, so it must outlive every call the dispatcher can still make to them.
void register_crop_cycles_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "getCropCyclesByFarm", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return get_crop_cycles_by_farm(service, api::string_arg(args, "farmId"));
           });

  api::add(dispatcher, "listCropCycles", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return list_crop_cycles(service, api::string_arg(args, "farmId"));
           });

  api::add(dispatcher, "listCycleStockUsage", {api::required_arg("cycleId")},
           [&service](const json& args) -> ordered_json {
             return list_cycle_stock_usage(service, api::string_arg(args, "cycleId"));
           });

  api::add(dispatcher, "getCropCycle", {api::required_arg("cycleId")},
           [&service](const json& args) -> ordered_json {
             return get_crop_cycle(service, api::string_arg(args, "cycleId"));
           });

  api::add(
      dispatcher, "startCropCycle",
      {api::required_arg("cropType", ArgKind::kObject), api::required_arg("farmId"),
       api::required_arg("form", ArgKind::kObject), api::optional_arg("usages", ArgKind::kArray)},
      [&service](const json& args) -> ordered_json {
        // `usages` is the one optional argument here, so it is looked up by hand rather than
        // through a helper for required values.
        const auto usages = args.find("usages");
        // When no usages were sent, start_crop_cycle receives JSON null. Writing json(nullptr)
        // gives both arms of the conditional the same type.
        return start_crop_cycle(service, api::object_arg(args, "cropType"),
                                api::string_arg(args, "farmId"), api::object_arg(args, "form"),
                                usages == args.end() ? json(nullptr) : *usages);
      });

  api::add(
      dispatcher, "updateCropCycle",
      {api::required_arg("cycle", ArgKind::kObject), api::required_arg("form", ArgKind::kObject)},
      [&service](const json& args) -> ordered_json {
        return update_crop_cycle(service, api::object_arg(args, "cycle"),
                                 api::object_arg(args, "form"));
      });

  api::add(
      dispatcher, "deleteCropCycle", {api::required_arg("cycleId")},
      [&service](const json& args) -> ordered_json {
        // The delete gives back a bare id string, which is wrapped here in an object. The double
        // braces matter: one inner pair makes {"deletedEntryId": id}, while single braces would
        // make a two-element array.
        return {{"deletedEntryId", delete_crop_cycle(service, api::string_arg(args, "cycleId"))}};
      });

  api::add(dispatcher, "countCropCycleLinks", {api::required_arg("cycleId")},
           [&service](const json& args) -> ordered_json {
             return count_crop_cycle_links(service, api::string_arg(args, "cycleId"));
           });
}

}  // namespace data
