// Repackaging and harvest-stock operations on the call channel.
#include "data/api_support.h"
#include "data/crops/repackaging.h"
#include "data/data_api.h"
#include "data/database_service.h"

namespace data {

// Each handler captures `service` by reference, so the service has to outlive the registered
// handlers.
void register_repackaging_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  // The argument list only asks for an object; which fields it must hold is decided in
  // insert_repackaging, whose errors name the missing one.
  api::add(dispatcher, "createRepackagingRecord",
           {api::required_arg("farmId"), api::required_arg("repackaging", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             return create_repackaging_record(service, api::string_arg(args, "farmId"),
                                              api::object_arg(args, "repackaging"));
           });

  api::add(dispatcher, "getRepackagingByHarvestBatch", {api::required_arg("harvestBatchId")},
           [&service](const json& args) -> ordered_json {
             return get_repackaging_by_harvest_batch(service,
                                                     api::string_arg(args, "harvestBatchId"));
           });

  api::add(dispatcher, "getRepackagingByFarm", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return get_repackaging_by_farm(service, api::string_arg(args, "farmId"));
           });

  // No farm id is asked for, since update_repackaging_record finds the farm through the stored
  // run.
  api::add(dispatcher, "updateRepackagingRecord",
           {api::required_arg("repackagingId"), api::required_arg("changes", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             update_repackaging_record(service, api::string_arg(args, "repackagingId"),
                                       api::object_arg(args, "changes"));
             // The update returns nothing, but a handler has to give back a JSON value, so the
             // answer is null.
             return nullptr;
           });

  // Takes a batch that is already stored, where processHarvest numbers a new one. The stock
  // settings are the same in both lists and are read by the same harvest_stock_from_args, so a new
  // setting belongs in both.
  api::add(dispatcher, "createInventoryItemWithRepackaging",
           {api::required_arg("farmId"), api::required_arg("harvestBatchId"),
            api::required_arg("productName"), api::required_arg("classification"),
            api::optional_arg("salesChannels", ArgKind::kArray),
            api::optional_arg("unitCost", ArgKind::kNumber), api::optional_arg("location"),
            api::optional_arg("shelfLifeDays", ArgKind::kNumber),
            api::optional_arg("minStockLevel", ArgKind::kNumber),
            api::optional_arg("reorderPoint", ArgKind::kNumber), api::optional_arg("notes"),
            api::optional_arg("repackaging", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             // The settings are parsed while the arguments are evaluated, so bad ones throw before
             // a lease is taken or a transaction opened.
             return create_inventory_item_with_repackaging(service, api::string_arg(args, "farmId"),
                                                           api::string_arg(args, "harvestBatchId"),
                                                           harvest_stock_from_args(args));
           });
}

}  // namespace data
