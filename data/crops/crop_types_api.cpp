// Crop type operations on the call channel.
#include "data/api_support.h"
#include "data/crops/crop_types.h"
#include "data/data_api.h"
#include "data/database_service.h"

namespace data {

// Registers the calls that list, read, create and update crop types. Each handler only unpacks its
// arguments and passes them on; the form's contents are checked by the function that stores them.
// The service is captured by reference and must outlive the handlers.
void register_crop_types_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "listCropTypes", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return list_crop_types(service, api::string_arg(args, "farmId"));
           });

  api::add(dispatcher, "getCropType", {api::required_arg("cropTypeId")},
           [&service](const json& args) -> ordered_json {
             return get_crop_type(service, api::string_arg(args, "cropTypeId"));
           });

  api::add(dispatcher, "createCropType",
           {api::required_arg("farmId"), api::required_arg("form", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             return create_crop_type(service, api::string_arg(args, "farmId"),
                                     api::object_arg(args, "form"));
           });

  // No farmId is taken: the row is found by its id alone, and the update leaves its farm as it is.
  api::add(dispatcher, "updateCropType",
           {api::required_arg("cropTypeId"), api::required_arg("form", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             return update_crop_type(service, api::string_arg(args, "cropTypeId"),
                                     api::object_arg(args, "form"));
           });
}

}  // namespace data
