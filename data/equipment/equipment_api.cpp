// Equipment operations on the call channel.
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/equipment/equipment.h"

namespace data {

// The handlers keep a reference to `service` and run long after this function has returned, so the
// service must outlive the dispatcher's use of them. Argument names appear twice, in the
// declaration and in the handler that reads them, and have to match.
void register_equipment_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "getEquipmentByFarm", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return get_equipment_by_farm(service, api::string_arg(args, "farmId"));
           });

  api::add(dispatcher, "createEquipment",
           {api::required_arg("farmId"), api::required_arg("equipment", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             return create_equipment(service, api::string_arg(args, "farmId"),
                                     api::object_arg(args, "equipment"));
           });

  api::add(dispatcher, "updateEquipment",
           {api::required_arg("equipmentId"), api::required_arg("changes", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             update_equipment(service, api::string_arg(args, "equipmentId"),
                              api::object_arg(args, "changes"));
             // An update has no row to hand back, so the call answers JSON null.
             return nullptr;
           });

  api::add(dispatcher, "deleteEquipment", {api::required_arg("equipmentId")},
           [&service](const json& args) -> ordered_json {
             // The double braces make an object with one key; with a single pair the same two
             // strings would become a two-element array.
             return {{"deletedEntryId",
                      delete_equipment(service, api::string_arg(args, "equipmentId"))}};
           });
}

}  // namespace data
