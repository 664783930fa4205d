// Farm invoicing details on the call channel.
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/farms/invoicing.h"

namespace data {

// The farm is named by its own argument, not inside the invoicing object, whose unknown fields are
// refused on saving. Both calls answer with the full record, so a client can show the result of a
// save without a second read.
void register_invoicing_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "getFarmInvoicing", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return get_farm_invoicing(service, api::string_arg(args, "farmId"));
           });

  api::add(dispatcher, "saveFarmInvoicing",
           {api::required_arg("farmId"), api::required_arg("invoicing", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             return save_farm_invoicing(service, api::string_arg(args, "farmId"),
                                        api::object_arg(args, "invoicing"));
           });
}

}  // namespace data
