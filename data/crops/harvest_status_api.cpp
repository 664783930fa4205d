// Harvest status of a farm's crop cycles on the call channel.
#include "data/api_support.h"
#include "data/crops/harvest_status.h"
#include "data/data_api.h"

namespace data {

void register_harvest_status_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "getUnprocessedHarvestCycles", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return get_unprocessed_harvest_cycles(service, api::string_arg(args, "farmId"));
           });
}

}  // namespace data
