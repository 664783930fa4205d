// Search and lot trace operations on the call channel.
#include <cmath>
#include <stdexcept>

#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/find/search.h"
#include "data/find/trace.h"

namespace data {
namespace {

// A missing limit gives the default. Fractions, non-finite numbers and values below 1 throw, while
// larger whole numbers are cut to the maximum: 200 gives 50, but 2.5 throws.
int limit_arg(const nlohmann::json& args) {
  const auto limit = api::optional_number_arg(args, "limit");
  if (!limit) return kDefaultSearchLimit;
  if (!std::isfinite(*limit) || *limit < 1 || *limit != std::floor(*limit)) {
    throw std::invalid_argument("invalid argument limit: expected a whole number from 1 to " +
                                std::to_string(kMaxSearchLimit));
  }
  // The cut is made while the value is still a double; casting something like 1e12 to int first
  // would be undefined.
  return static_cast<int>(std::min<double>(*limit, kMaxSearchLimit));
}

}  // namespace

void register_search_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "searchFarm",
           {api::required_arg("farmId"), api::required_arg("query"),
            api::optional_arg("limit", ArgKind::kNumber)},
           [&service](const json& args) -> ordered_json {
             // limit_arg has already brought the limit into 1 to 50, so the clamp inside
             // search_farm changes nothing for calls that arrive here.
             return search_farm(service, api::string_arg(args, "farmId"),
                                api::string_arg(args, "query"), limit_arg(args));
           });

  api::add(dispatcher, "traceBatch", {api::required_arg("batchId")},
           [&service](const json& args) -> ordered_json {
             return trace_batch(service, api::string_arg(args, "batchId"));
           });

  api::add(dispatcher, "traceSale", {api::required_arg("saleId")},
           [&service](const json& args) -> ordered_json {
             return trace_sale(service, api::string_arg(args, "saleId"));
           });

  // An unknown cycle id gives an empty list, whereas the two trace operations throw for an unknown
  // batch or sale.
  api::add(dispatcher, "listCycleBatches", {api::required_arg("cycleId")},
           [&service](const json& args) -> ordered_json {
             return list_cycle_batches(service, api::string_arg(args, "cycleId"));
           });
}

}  // namespace data
