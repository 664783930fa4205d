/*
 * Answers getRecordChanges by running one fixed query on the service's connection and returning
 * its rows.
 */
#include "data/access/change_log.h"

#include "bridge/connection.h"
#include "data/api_support.h"
#include "data/database_service.h"

namespace data {
namespace {

// The access rule for this call checks only farmId, so the farm_id condition is what keeps out a
// record of another farm. The LEFT JOIN keeps changes that match no user, with null name and
// email.
constexpr char kChangesSql[] =
    "SELECT c.action, c.changed_at, c.user_id, u.full_name, u.email FROM change_log c "
    "LEFT JOIN users u ON u.id = c.user_id WHERE c.record_id = $2 AND c.farm_id = $1 "
    "ORDER BY c.id DESC LIMIT 20";

}  // namespace

nlohmann::ordered_json list_record_changes(DatabaseService& service, const std::string& farm_id,
                                           const std::string& record_id) {
  auto db = service.getDatabase();
  return db->select(kChangesSql, nlohmann::json::array({farm_id, record_id}));
}

void register_change_log_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  api::add(dispatcher, "getRecordChanges",
           {api::required_arg("farmId"), api::required_arg("recordId")},
           [&service](const nlohmann::json& args) -> nlohmann::ordered_json {
             return list_record_changes(service, api::string_arg(args, "farmId"),
                                        api::string_arg(args, "recordId"));
           });
}

}  // namespace data
