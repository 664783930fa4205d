/*
 * Keeps one daily reminder flag per user in alert_settings. Both calls find the signed-in user on
 * the same lease they then query, and throw before touching the settings when there is none. A
 * save ends by reading the row back, so both answer in the same shape.
 */
#include "data/alerts/alert_settings.h"

#include <stdexcept>

#include "bridge/connection.h"
#include "data/access/session.h"
#include "data/api_support.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr char kSelectSql[] = "SELECT daily_reminder FROM alert_settings WHERE user_id = $1";
constexpr char kSaveSql[] =
    "INSERT INTO alert_settings (user_id, daily_reminder, updated_at) VALUES ($1, $2, $3) "
    "ON CONFLICT (user_id) DO UPDATE SET daily_reminder = excluded.daily_reminder, "
    "updated_at = excluded.updated_at";

std::string acting_user(bridge::Connection& db) {
  const auto user = signed_in_user_id(db);
  if (!user) throw std::runtime_error(kNotAllowed);
  return *user;
}

ordered_json settings_of(bridge::Connection& db, const std::string& user) {
  const ordered_json row = api::first_or_null(db.select(kSelectSql, json::array({user})));
  // Only a stored number equal to 0 turns the reminder off; no row, NULL or text counts as on. The
  // is_object test must come first, because a null row has no columns to look up.
  const bool on = !row.is_object() || !row["daily_reminder"].is_number() ||
                  row["daily_reminder"].get<long long>() != 0;
  return {{"dailyReminder", on}};
}

}  // namespace

ordered_json get_alert_settings(DatabaseService& service) {
  auto lease = service.readDatabase();
  return settings_of(*lease, acting_user(*lease));
}

ordered_json save_alert_settings(DatabaseService& service, bool daily_reminder) {
  auto lease = service.getDatabase();
  const std::string user = acting_user(*lease);
  lease->execute(kSaveSql, json::array({user, daily_reminder ? 1 : 0, DatabaseService::now_iso()}));
  return settings_of(*lease, user);
}

}  // namespace data
