// Task operations on the call channel.
#include <utility>
#include <vector>

#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/workforce/tasks.h"
#include "data/workforce/tasks_page.h"

namespace data {

// Registers the task calls, each turning JSON arguments into a call on the task functions, plus
// one that lists tasks a page at a time. The handlers capture the service by reference, so it must
// outlive the dispatcher that keeps them.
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
             return create_task(service, api::string_arg(args, "farmId"),
                                new_task_from_json(api::object_arg(args, "task")));
           });

  api::add(dispatcher, "updateTask",
           {api::required_arg("taskId"), api::required_arg("changes", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             update_task(service, api::string_arg(args, "taskId"),
                         api::object_arg(args, "changes"));
             // An update has no result, so the call answers with JSON null.
             return nullptr;
           });

  api::add(dispatcher, "deleteTask", {api::required_arg("taskId")},
           [&service](const json& args) -> ordered_json {
             // The double braces make a JSON object with one key, which gives the caller the id of
             // the kept entry.
             return {{"deletedEntryId", delete_task(service, api::string_arg(args, "taskId"))}};
           });

  // Built as a vector, not inline like the others, because the paging arguments come from
  // page_args() and are appended to the query's own.
  std::vector<ipc::Arg> page_of_tasks{api::required_arg("farmId"), api::optional_arg("search"),
                                      api::optional_arg("status"), api::optional_arg("priority"),
                                      api::required_arg("today")};
  for (ipc::Arg& arg : page_args()) page_of_tasks.push_back(std::move(arg));
  api::add(dispatcher, "listTasksPage", std::move(page_of_tasks),
           [&service](const json& args) -> ordered_json {
             // TasksQuery is filled by position, and its first five values are all text, so a
             // swapped pair would compile and filter on the wrong thing. A search left out becomes
             // empty text, and a status or priority left out becomes "all". The caller must supply
             // today, which has no fallback here.
             return list_tasks_page(
                 service, TasksQuery{api::string_arg(args, "farmId"),
                                     api::optional_string_arg(args, "search").value_or(""),
                                     api::optional_string_arg(args, "status").value_or("all"),
                                     api::optional_string_arg(args, "priority").value_or("all"),
                                     api::string_arg(args, "today"), page_of(args)});
           });
}

}  // namespace data
