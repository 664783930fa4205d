// Processing-run operations on the call channel.
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/stock/processing.h"

namespace data {

// Registers the processing-run calls, each unpacking its JSON arguments and passing them to the
// matching function of processing.h. The handlers hold the service by reference, so it must
// outlive the dispatcher that keeps them.
void register_processing_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "createProcessingRecord",
           {api::required_arg("farmId"), api::required_arg("run", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             return create_processing_record(service, api::string_arg(args, "farmId"),
                                             api::object_arg(args, "run"));
           });

  // The output travels as an optional: an empty one leaves the stored output as it is, while 0 is
  // written as a real figure.
  api::add(dispatcher, "updateProcessingStatus",
           {api::required_arg("processingId"), api::required_arg("status"),
            api::optional_arg("actualOutputQuantity", ArgKind::kNumber)},
           [&service](const json& args) -> ordered_json {
             update_processing_status(service, api::string_arg(args, "processingId"),
                                      api::string_arg(args, "status"),
                                      api::optional_number_arg(args, "actualOutputQuantity"));
             // The update has no result, so the call answers with JSON null.
             return nullptr;
           });

  api::add(dispatcher, "getProcessingByFarm", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return get_processing_by_farm(service, api::string_arg(args, "farmId"));
           });
}

}  // namespace data
