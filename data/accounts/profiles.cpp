/*
 * Reads and writes the one preferences row an account has in the profiles table. The public
 * functions each take a connection lease and hand the connection to the helpers ending in _on,
 * which never take one themselves; that lets get-or-create do its lookup and its insert under a
 * single lease. Creation builds a full default record and stores it through the same checked save
 * that callers' own records pass through.
 */
#include "data/accounts/profiles.h"

#include <array>
#include <stdexcept>

#include "bridge/connection.h"
#include "data/api_support.h"
#include "data/database_service.h"

namespace data {
namespace {

using api::FieldKind;
using nlohmann::json;
using nlohmann::ordered_json;

// Table order, which is also the order of the parameters of kSaveProfileSql.
constexpr std::array<api::Field, 21> kColumns{{
    {"id", FieldKind::kText},
    {"user_id", FieldKind::kText},
    {"full_name", FieldKind::kNonemptyText},
    {"language_pref", FieldKind::kText},
    {"timezone", FieldKind::kText},
    {"theme", FieldKind::kText},
    {"email_notifications", FieldKind::kSwitch},
    {"push_notifications", FieldKind::kSwitch},
    {"task_reminders", FieldKind::kSwitch},
    {"maintenance_alerts", FieldKind::kSwitch},
    {"low_stock_alerts", FieldKind::kSwitch},
    {"expense_alerts", FieldKind::kSwitch},
    {"share_usage_data", FieldKind::kSwitch},
    {"analytics", FieldKind::kSwitch},
    {"crash_reports", FieldKind::kSwitch},
    {"auto_save_interval", FieldKind::kNumber},
    {"cache_size", FieldKind::kNumber},
    {"interface_density", FieldKind::kText},
    {"font_size", FieldKind::kText},
    {"created_at", FieldKind::kText},
    {"updated_at", FieldKind::kText},
}};

// Values are bound by position, so a new column has to be added to kColumns, the column list, the
// placeholders and the SET list together; a column missing from SET keeps its old value on update.
// "excluded" is the row the insert tried to add. The conflict clause relies on a unique constraint
// on user_id, without which SQLite rejects the statement.
constexpr char kSaveProfileSql[] =
    "INSERT INTO profiles (id, user_id, full_name, language_pref, timezone, theme, "
    "email_notifications, push_notifications, task_reminders, maintenance_alerts, "
    "low_stock_alerts, expense_alerts, share_usage_data, analytics, crash_reports, "
    "auto_save_interval, cache_size, interface_density, font_size, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, "
    "$19, $20, $21) "
    // The account's row is updated in place; an id held by another account's row is refused.
    "ON CONFLICT (user_id) DO UPDATE SET full_name = excluded.full_name, "
    "language_pref = excluded.language_pref, timezone = excluded.timezone, "
    "theme = excluded.theme, email_notifications = excluded.email_notifications, "
    "push_notifications = excluded.push_notifications, task_reminders = excluded.task_reminders, "
    "maintenance_alerts = excluded.maintenance_alerts, "
    "low_stock_alerts = excluded.low_stock_alerts, expense_alerts = excluded.expense_alerts, "
    "share_usage_data = excluded.share_usage_data, analytics = excluded.analytics, "
    "crash_reports = excluded.crash_reports, auto_save_interval = excluded.auto_save_interval, "
    "cache_size = excluded.cache_size, interface_density = excluded.interface_density, "
    "font_size = excluded.font_size, updated_at = excluded.updated_at";

constexpr char kSelectProfileSql[] = "SELECT * FROM profiles WHERE user_id = $1";

// Shared by the plain save and by creation. Both checks run before the statement, so a record that
// fails them leaves the table untouched.
void save_on(bridge::Connection& db, const json& profile) {
  if (!profile.is_object()) throw std::invalid_argument("invalid profile: expected an object");
  // A NULL primary key is accepted by SQLite, so a record without id would still be stored.
  if (!api::text_field(profile, "id")) {
    throw std::invalid_argument("invalid value for id: expected text");
  }
  db.execute(kSaveProfileSql, api::bound_fields(profile, kColumns, api::EmptyText::kRefused));
}

// No matching row becomes JSON null here, the value get_or_create_user_profile tests to decide
// whether to create.
ordered_json get_on(bridge::Connection& db, const std::string& user_id) {
  return api::first_or_null(db.select(kSelectProfileSql, json::array({user_id})));
}

// Returns the record it built rather than reading the row back. The save is an upsert, so for a
// user who already has a row this overwrites the preferences with the defaults;
// get_or_create_user_profile calls it only after finding none.
ordered_json create_on(DatabaseService& service, bridge::Connection& db, const std::string& user_id,
                       const std::string& full_name) {
  // Read once so that created_at and updated_at of a new record are identical.
  const std::string now = DatabaseService::now_iso();
  ordered_json record{{"id", service.generate_id()},
                      {"user_id", user_id},
                      {"full_name", full_name},
                      {"language_pref", "en"},
                      {"timezone", "UTC"},
                      {"theme", "system"},
                      {"email_notifications", true},
                      {"push_notifications", true},
                      {"task_reminders", true},
                      {"maintenance_alerts", true},
                      {"low_stock_alerts", true},
                      {"expense_alerts", false},
                      {"share_usage_data", false},
                      // Nothing leaves this computer, so no record says it may.
                      {"analytics", false},
                      {"crash_reports", false},
                      {"auto_save_interval", 5},
                      {"cache_size", 100},
                      {"interface_density", "comfortable"},
                      {"font_size", "medium"},
                      {"created_at", now},
                      {"updated_at", now}};
  // save_on takes a plain json, so a converted copy is bound and `record` keeps its key order for
  // the caller. If the save throws, no record is returned.
  save_on(db, record);
  return record;
}

}  // namespace

ordered_json get_user_profile(DatabaseService& service, const std::string& user_id) {
  auto lease = service.getDatabase();
  return get_on(*lease, user_id);
}

void save_user_profile(DatabaseService& service, const json& profile) {
  auto lease = service.getDatabase();
  save_on(*lease, profile);
}

ordered_json create_user_profile(DatabaseService& service, const std::string& user_id,
                                 const std::string& full_name) {
  // The lease is taken here because create_on needs both the service, for the new id, and an
  // already open connection.
  auto lease = service.getDatabase();
  return create_on(service, *lease, user_id, full_name);
}

// `full_name` matters only when a row has to be created; an existing row is returned as it is,
// even if its name differs.
ordered_json get_or_create_user_profile(DatabaseService& service, const std::string& user_id,
                                        const std::string& full_name) {
  // One lease covers the lookup and the creation. Calling the two public functions from here
  // instead would take a second lease while this one is still held.
  auto lease = service.getDatabase();
  ordered_json existing = get_on(*lease, user_id);
  return existing.is_null() ? create_on(service, *lease, user_id, full_name) : existing;
}

}  // namespace data
