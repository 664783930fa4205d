// The signed-in account's choices about alerts: for now whether the daily desktop reminder runs.
#pragma once

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// {dailyReminder}; on (true) for an account that never chose. Throws std::runtime_error
// "Not allowed" when nobody is signed in.
nlohmann::ordered_json get_alert_settings(DatabaseService& service);
// Stores the choice and returns the settings as get_alert_settings does.
nlohmann::ordered_json save_alert_settings(DatabaseService& service, bool daily_reminder);

}  // namespace data
