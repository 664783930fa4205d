#include "data/access/access_guard.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/dispatcher.h"
#include "data/access/farm_scope.h"
#include "data/access/session.h"
#include "data/api_support.h"
#include "data/database_service.h"

namespace data {

void guard_data_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  dispatcher.set_caller_check([&service](const std::string& name, const ipc::Caller& caller) {
    const std::string_view prefix = api::kPrefix;
    const bool acts_as_account = name.starts_with(prefix) &&
                                 !is_open_operation(std::string_view(name).substr(prefix.size()));
    // A page that shows nobody signed in only signs in, signs up and reads the session.
    if (!caller.account && !acts_as_account) return;
    std::optional<std::string> session;
    try {
      auto db = service.getDatabase();
      session = signed_in_user_id(*db);
    } catch (const std::exception&) {
      return;  // no database open yet: the call answers for itself
    }
    if (session != caller.account) throw std::runtime_error(kOtherAccount);
  });
  dispatcher.set_guard([&service](const std::string& name, const nlohmann::json& args) {
    const std::string_view prefix = api::kPrefix;
    if (!name.starts_with(prefix)) return;
    check_call(service, std::string_view(name).substr(prefix.size()), args);
  });
}

}  // namespace data
