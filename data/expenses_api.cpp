// Expense operations on the call channel.
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/expenses.h"

namespace data {

// Each handler reads its arguments by the names its own required_arg list declares, so renaming
// one means changing both places. The lambdas hold `service` by reference, so it must outlive the
// handlers registered here.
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

  // `changes` travels as one object next to the id, and update_expense decides what its keys mean;
  // this layer passes it on without looking inside.
  api::add(dispatcher, "updateExpense",
           {api::required_arg("expenseId"), api::required_arg("changes", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             update_expense(service, api::string_arg(args, "expenseId"),
                            api::object_arg(args, "changes"));
             // A successful update answers null: the changed row is not sent back. The delete
             // below answers the same way.
             return nullptr;
           });

  api::add(dispatcher, "deleteExpense", {api::required_arg("expenseId")},
           [&service](const json& args) -> ordered_json {
             delete_expense(service, api::string_arg(args, "expenseId"));
             return nullptr;
           });
}

}  // namespace data
