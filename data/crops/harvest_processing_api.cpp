// processHarvest on the call channel.
#include "data/api_support.h"
#include "data/crops/harvest_processing.h"
#include "data/data_api.h"
#include "data/database_service.h"

namespace data {

// The handler keeps a reference to `service`, so the service has to live as long as the dispatcher
// can still call it.
void register_harvest_processing_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  // From productName on, these are the names harvest_stock_from_args looks up, so a renamed or
  // added stock setting has to change in both places.
  api::add(
      dispatcher, "processHarvest",
      {api::required_arg("farmId"), api::required_arg("cycle", ArgKind::kObject),
       api::required_arg("harvest", ArgKind::kObject), api::required_arg("productName"),
       api::required_arg("classification"), api::optional_arg("salesChannels", ArgKind::kArray),
       api::optional_arg("unitCost", ArgKind::kNumber), api::optional_arg("location"),
       api::optional_arg("shelfLifeDays", ArgKind::kNumber),
       api::optional_arg("minStockLevel", ArgKind::kNumber),
       api::optional_arg("reorderPoint", ArgKind::kNumber), api::optional_arg("notes"),
       api::optional_arg("repackaging", ArgKind::kObject)},
      [&service](const json& args) -> ordered_json {
        // The harvest and the stock settings are parsed before process_harvest is entered, so an
        // unknown classification or sales channel throws before that call begins.
        return process_harvest(
            service, api::string_arg(args, "farmId"), api::object_arg(args, "cycle"),
            harvest_from_json(api::object_arg(args, "harvest")), harvest_stock_from_args(args));
      });
}

}  // namespace data
