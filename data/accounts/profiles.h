// User profiles: one record of personal preferences per user, created with fixed defaults and
// the account's full name on first read.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// The user's profile row as stored (switches 1/0), or null when there is none.
nlohmann::ordered_json get_user_profile(DatabaseService& service, const std::string& user_id);

// An insert of the 21 preference columns, or an update of the account's row (one per account) in
// place: its id, user_id and created_at stay and no row is ever deleted. Switches are stored 1/0,
// an empty full_name as NULL; measurement_unit is not written and keeps its column default. Throws
// std::invalid_argument on a wrongly typed field.
void save_user_profile(DatabaseService& service, const nlohmann::json& profile);

// Saves and returns a record of the defaults with `full_name` (switches true/false).
nlohmann::ordered_json create_user_profile(DatabaseService& service, const std::string& user_id,
                                           const std::string& full_name);

// The stored row, or a freshly created default record when the user has none.
nlohmann::ordered_json get_or_create_user_profile(DatabaseService& service,
                                                  const std::string& user_id,
                                                  const std::string& full_name);

}  // namespace data
