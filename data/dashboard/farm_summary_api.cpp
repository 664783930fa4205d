// The dashboard's and the farm details screen's figures on the call channel.
#include "data/api_support.h"
#include "data/dashboard/farm_figures.h"
#include "data/dashboard/farm_summary.h"
#include "data/data_api.h"
#include "data/database_service.h"

namespace data {

void register_farm_summary_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using nlohmann::json;
  using nlohmann::ordered_json;

  // The page passes its own local month and day, which is what "this month" means to the user.
  api::add(dispatcher, "getFarmSummary", {api::required_arg("farmId"), api::optional_arg("month")},
           [&service](const json& args) -> ordered_json {
             return get_farm_summary(
                 service, api::string_arg(args, "farmId"),
                 api::optional_string_arg(args, "month").value_or(local_month()));
           });

  api::add(dispatcher, "getFarmDetailsFigures",
           {api::required_arg("farmId"), api::optional_arg("today")},
           [&service](const json& args) -> ordered_json {
             return get_farm_details_figures(
                 service, api::string_arg(args, "farmId"),
                 api::optional_string_arg(args, "today").value_or(local_today()));
           });
}

}  // namespace data
