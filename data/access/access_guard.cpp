#include "data/access/access_guard.h"

#include <string_view>

#include "core/dispatcher.h"
#include "data/access/farm_scope.h"
#include "data/api_support.h"

namespace data {

void guard_data_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  dispatcher.set_guard([&service](const std::string& name, const nlohmann::json& args) {
    const std::string_view prefix = api::kPrefix;
    if (!name.starts_with(prefix)) return;
    check_call(service, std::string_view(name).substr(prefix.size()), args);
  });
}

}  // namespace data
