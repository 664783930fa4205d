// Task operations on the call channel.
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/tasks.h"

namespace data {

// Registers the calls that list, create, update and delete tasks, each a thin step from JSON
// arguments to a task function. The handlers capture the service by reference, so it must outlive
// the dispatcher that keeps them.
void register_tasks_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "getTasksByFarm", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return get_tasks_by_farm(service, api::string_arg(args, "farmId"));
           });

  api::add(dispatcher, "createTask",
           {api::required_arg("farmId"), api::required_arg("task", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             // The JSON object is turned into a NewTask first, so create_task works on typed
             // fields and never sees the raw call.
             return create_task(service, api::string_arg(args, "farmId"),
                                new_task_from_json(api::object_arg(args, "task")));
           });

  api::add(dispatcher, "updateTask",
           {api::required_arg("taskId"), api::required_arg("changes", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             update_task(service, api::string_arg(args, "taskId"),
                         api::object_arg(args, "changes"));
             // Neither the update nor the delete below has a result to report, so both answer with
             // JSON null.
             return nullptr;
           });

  api::add(dispatcher, "deleteTask", {api::required_arg("taskId")},
           [&service](const json& args) -> ordered_json {
             delete_task(service, api::string_arg(args, "taskId"));
             return nullptr;
           });
}

}  // namespace data
