// Worker operations on the call channel.
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/workforce/workers.h"

namespace data {

// Each handler unpacks its arguments and leaves the rules to the functions in workers.cpp. The
// handlers hold `service` by reference, so it must outlive the dispatcher's use of them.
void register_workers_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "getWorkersByFarm", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return get_workers_by_farm(service, api::string_arg(args, "farmId"));
           });

  api::add(dispatcher, "createWorker",
           {api::required_arg("farmId"), api::required_arg("name"), api::optional_arg("email"),
            api::optional_arg("phone"), api::required_arg("role"), api::optional_arg("status"),
            api::required_arg("joinDate"), api::optional_arg("location")},
           [&service](const json& args) -> ordered_json {
             // Designated initializers must follow the member order of NewWorker. An absent status
             // becomes "active"; an absent email, phone or location stays nullopt, which
             // create_worker stores as NULL.
             NewWorker worker{
                 .name = api::string_arg(args, "name"),
                 .email = api::optional_string_arg(args, "email"),
                 .phone = api::optional_string_arg(args, "phone"),
                 .role = api::string_arg(args, "role"),
                 .status = api::optional_string_arg(args, "status").value_or("active"),
                 .join_date = api::string_arg(args, "joinDate"),
                 .location = api::optional_string_arg(args, "location"),
             };
             return create_worker(service, api::string_arg(args, "farmId"), worker);
           });

  api::add(dispatcher, "updateWorker",
           {api::required_arg("workerId"), api::required_arg("changes", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             update_worker(service, api::string_arg(args, "workerId"),
                           api::object_arg(args, "changes"));
             // update_worker returns nothing, so success is answered with JSON null; failures
             // leave as exceptions.
             return nullptr;
           });

  api::add(dispatcher, "deleteWorker", {api::required_arg("workerId")},
           [&service](const json& args) -> ordered_json {
             // nlohmann/json turns a list of pairs that start with a string into an object, so the
             // page gets one key, deletedEntryId, holding the id.
             return {{"deletedEntryId", delete_worker(service, api::string_arg(args, "workerId"))}};
           });
}

}  // namespace data
