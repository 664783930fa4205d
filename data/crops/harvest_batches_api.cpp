// Harvest and harvest batch operations on the call channel.
#include "data/api_support.h"
#include "data/crops/harvest_batches.h"
#include "data/data_api.h"
#include "data/database_service.h"

namespace data {

// Registers the harvest calls: recording a picking on a cycle, suggesting a batch number, looking
// up a crop type's name, storing a batch and counting linked stock. The handlers unpack arguments
// and settle defaults, then leave the work to the harvest functions. Calls are independent of each
// other: a suggested number is not held for the batch stored later. The service is captured by
// reference and must outlive the handlers.
void register_harvest_batches_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "harvestCropCycle",
           {api::required_arg("cycleId"), api::optional_arg("harvestDate"),
            api::optional_arg("actualYield", ArgKind::kNumber), api::optional_arg("unit"),
            api::optional_arg("lastPicking", ArgKind::kBoolean)},
           [&service](const json& args) -> ordered_json {
             // A missing or null lastPicking counts as true, so a call that says nothing closes
             // the cycle; only an explicit false keeps it open. The order of the tests matters, as
             // bool_arg is reached only when a value is present. Date and yield are declared
             // optional, yet harvest_crop_cycle refuses the call without them, with its own
             // messages.
             return harvest_crop_cycle(service, api::string_arg(args, "cycleId"),
                                       api::optional_string_arg(args, "harvestDate"),
                                       api::optional_number_arg(args, "actualYield"),
                                       api::optional_string_arg(args, "unit"),
                                       !args.contains("lastPicking") ||
                                           args["lastPicking"].is_null() ||
                                           api::bool_arg(args, "lastPicking"));
           });

  api::add(dispatcher, "nextBatchNumber",
           {api::required_arg("cycle", ArgKind::kObject), api::required_arg("harvestDate")},
           [&service](const json& args) -> ordered_json {
             // The whole cycle record is accepted, but only its `name` and `id` are used.
             return next_batch_number(service, api::object_arg(args, "cycle"),
                                      api::string_arg(args, "harvestDate"));
           });

  api::add(dispatcher, "lookupCropTypeName", {api::required_arg("cropTypeId")},
           [&service](const json& args) -> ordered_json {
             return lookup_crop_type_name(service, api::string_arg(args, "cropTypeId"));
           });

  api::add(dispatcher, "createHarvestBatch",
           {api::required_arg("cycleId"), api::required_arg("batchNumber"),
            api::required_arg("harvest", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             // The batch number is stored as sent, without counting again. harvest_from_json
             // throws on a bad harvest before create_harvest_batch runs, so nothing is written
             // then.
             return create_harvest_batch(service, api::string_arg(args, "cycleId"),
                                         api::string_arg(args, "batchNumber"),
                                         harvest_from_json(api::object_arg(args, "harvest")));
           });

  api::add(dispatcher, "countLinkedStock", {api::required_arg("cycleId")},
           [&service](const json& args) -> ordered_json {
             return count_linked_stock(service, api::string_arg(args, "cycleId"));
           });
}

}  // namespace data
