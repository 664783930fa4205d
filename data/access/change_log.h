// Who changed a record and when, as the change log holds it (see schema/change_log.h).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace ipc {
class Dispatcher;
}

namespace data {

class DatabaseService;

// The record's last 20 changes on the farm, newest first: action ("created", "updated",
// "deleted"), changed_at, user_id, full_name and email (null when nobody was signed in).
nlohmann::ordered_json list_record_changes(DatabaseService& service, const std::string& farm_id,
                                           const std::string& record_id);

// Registers getRecordChanges {farmId, recordId}.
void register_change_log_api(ipc::Dispatcher& dispatcher, DatabaseService& service);

}  // namespace data
