// The reports on the call channel: a cycle's margin, and a farm's profit and loss, input log,
// sales ledger and harvest lots for a period.
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/reports/cycle_margin.h"
#include "data/reports/harvest_lots.h"
#include "data/reports/input_log.h"
#include "data/reports/profit_and_loss.h"
#include "data/reports/sales_ledger.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using PeriodReport = ordered_json (*)(DatabaseService&, const std::string&, const std::string&,
                                      const std::string&);

// Registers one report that takes a farm and two days. `report` is a plain function pointer copied
// into the handler, while `service` is captured by reference and so must outlive the calls made
// through the dispatcher.
void add_period_report(ipc::Dispatcher& dispatcher, DatabaseService& service,
                       std::string_view operation, PeriodReport report) {
  api::add(dispatcher, operation,
           {api::required_arg("farmId"), api::required_arg("from"), api::required_arg("to")},
           [&service, report](const json& args) -> ordered_json {
             // All three are strings, so a swapped order would still compile; it must match the
             // farm, from, to of the report functions. The calendar check of the days happens
             // later, when the report builds its FarmSnapshot.
             return report(service, api::string_arg(args, "farmId"), api::string_arg(args, "from"),
                           api::string_arg(args, "to"));
           });
}

}  // namespace

void register_reports_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  // Registered on its own because it takes a cycle and covers its whole life, without a period.
  api::add(dispatcher, "getCycleMargin", {api::required_arg("cycleId")},
           [&service](const json& args) -> ordered_json {
             return get_cycle_margin(service, api::string_arg(args, "cycleId"));
           });
  add_period_report(dispatcher, service, "getProfitAndLoss", get_profit_and_loss);
  add_period_report(dispatcher, service, "getInputLog", get_input_log);
  add_period_report(dispatcher, service, "getSalesLedger", get_sales_ledger);
  add_period_report(dispatcher, service, "getHarvestLots", get_harvest_lots);
}

}  // namespace data
