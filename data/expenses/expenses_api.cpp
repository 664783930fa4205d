// Expense operations on the call channel.
#include "data/api_support.h"
#include "data/dashboard/farm_summary.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/expenses/expenses.h"
#include "data/expenses/expenses_page.h"
#include "data/list_page.h"

namespace data {

// Each handler holds `service` by reference, so it has to stay alive as long as the dispatcher can
// call them. They only unpack arguments and pass them on; exceptions thrown by the expense
// functions are not caught here.
void register_expenses_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "getExpensesByFarm", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return get_expenses_by_farm(service, api::string_arg(args, "farmId"));
           });

  api::add(dispatcher, "createExpense",
           {api::required_arg("farmId"), api::required_arg("expense", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             return create_expense(service, api::string_arg(args, "farmId"),
                                   api::object_arg(args, "expense"));
           });

  api::add(dispatcher, "updateExpense",
           {api::required_arg("expenseId"), api::required_arg("changes", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             update_expense(service, api::string_arg(args, "expenseId"),
                            api::object_arg(args, "changes"));
             // JSON null tells the page the update went through without returning the changed row.
             return nullptr;
           });

  api::add(
      dispatcher, "deleteExpense", {api::required_arg("expenseId")},
      [&service](const json& args) -> ordered_json {
        // Answers an object with the single key deletedEntryId, so the page can refer to the kept
        // entry afterwards.
        return {{"deletedEntryId", delete_expense(service, api::string_arg(args, "expenseId"))}};
      });

  // The screen's list a page at a time. `today` is the page's own calendar day, so "this month"
  // means what it means to the user.
  std::vector<ipc::Arg> page_arguments = {
      api::required_arg("farmId"),   api::optional_arg("search"),
      api::optional_arg("category"), api::optional_arg("status"),
      api::optional_arg("period"),   api::optional_arg("link"),
      api::optional_arg("today"),    api::optional_arg("summary", ArgKind::kBoolean)};
  // Paging arguments are declared by page_args() and read back by page_of(args) below, so this
  // list does not repeat their names.
  for (auto& arg : page_args()) page_arguments.push_back(std::move(arg));
  api::add(dispatcher, "listExpensesPage", std::move(page_arguments),
           [&service](const json& args) -> ordered_json {
             // Filters left out fall back to neutral values: a call with just farmId searches for
             // "" and uses "all" for category, status, period and link.
             ExpenseQuery query;
             query.farm_id = api::string_arg(args, "farmId");
             query.search = api::optional_string_arg(args, "search").value_or("");
             query.category = api::optional_string_arg(args, "category").value_or("all");
             query.status = api::optional_string_arg(args, "status").value_or("all");
             query.period = api::optional_string_arg(args, "period").value_or("all");
             query.link = api::optional_string_arg(args, "link").value_or("all");
             // The fallback is the day on the machine running this code, used when the page sends
             // no day of its own.
             query.today = api::optional_string_arg(args, "today").value_or(local_today());
             // The summary is on unless the page explicitly sends false; absent and null both mean
             // yes. The order matters: contains guards the lookup in the const object, and the
             // null test keeps null away from bool_arg.
             query.with_summary = !args.contains("summary") || args["summary"].is_null() ||
                                  api::bool_arg(args, "summary");
             return list_expenses_page(service, query, page_of(args));
           });
}

}  // namespace data
