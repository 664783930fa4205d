// The farm's alerts on the call channel.
#include "data/alerts/alert_settings.h"
#include "data/alerts/farm_alerts.h"
#include "data/api_support.h"
#include "data/dashboard/farm_summary.h"
#include "data/data_api.h"

namespace data {
namespace {

// Enough to tell what each kind is about; the full list stays one call away.
constexpr std::size_t kShownPerKind = 3;

}  // namespace

void register_alerts_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using nlohmann::json;
  using nlohmann::ordered_json;

  // The page passes its own local day: that is what "overdue" and "due today" mean to the user.
  api::add(dispatcher, "getFarmAlerts", {api::required_arg("farmId"), api::optional_arg("today")},
           [&service](const json& args) -> ordered_json {
             return get_farm_alerts(
                 service, api::string_arg(args, "farmId"),
                 api::optional_string_arg(args, "today").value_or(local_today()));
           });

  // What the bell and the dashboard show: counts by kind and the first few of each.
  api::add(dispatcher, "getFarmAlertSummary",
           {api::required_arg("farmId"), api::optional_arg("today")},
           [&service](const json& args) -> ordered_json {
             return get_farm_alert_summary(
                 service, api::string_arg(args, "farmId"),
                 api::optional_string_arg(args, "today").value_or(local_today()), kShownPerKind);
           });

  api::add(dispatcher, "dismissAlert",
           {api::required_arg("farmId"), api::required_arg("kind"), api::required_arg("recordId"),
            api::optional_arg("today")},
           [&service](const json& args) -> ordered_json {
             dismiss_alert(service, api::string_arg(args, "farmId"), api::string_arg(args, "kind"),
                           api::string_arg(args, "recordId"),
                           api::optional_string_arg(args, "today").value_or(local_today()));
             return nullptr;
           });

  api::add(dispatcher, "getAlertSettings", {},
           [&service](const json&) -> ordered_json { return get_alert_settings(service); });

  api::add(dispatcher, "saveAlertSettings",
           {api::required_arg("dailyReminder", ipc::ArgKind::kBoolean)},
           [&service](const json& args) -> ordered_json {
             return save_alert_settings(service, api::bool_arg(args, "dailyReminder"));
           });
}

}  // namespace data
