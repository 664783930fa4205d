#include "data/profiles.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "bridge/connection.h"
#include "data/api_support.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

enum class Kind {
  kText,
  kNullableText,  // empty text is stored as NULL
  kSwitch,        // true/false or 1/0, stored 1/0
  kNumber,
};

struct Column {
  std::string_view name;
  Kind kind;
};

// Table order, which is also the order of the parameters of kSaveProfileSql.
constexpr std::array<Column, 21> kColumns{{
    {"id", Kind::kText},
    {"user_id", Kind::kText},
    {"full_name", Kind::kNullableText},
    {"language_pref", Kind::kText},
    {"timezone", Kind::kText},
    {"theme", Kind::kText},
    {"email_notifications", Kind::kSwitch},
    {"push_notifications", Kind::kSwitch},
    {"task_reminders", Kind::kSwitch},
    {"maintenance_alerts", Kind::kSwitch},
    {"low_stock_alerts", Kind::kSwitch},
    {"expense_alerts", Kind::kSwitch},
    {"share_usage_data", Kind::kSwitch},
    {"analytics", Kind::kSwitch},
    {"crash_reports", Kind::kSwitch},
    {"auto_save_interval", Kind::kNumber},
    {"cache_size", Kind::kNumber},
    {"interface_density", Kind::kText},
    {"font_size", Kind::kText},
    {"created_at", Kind::kText},
    {"updated_at", Kind::kText},
}};

constexpr char kSaveProfileSql[] =
    "INSERT OR REPLACE INTO profiles (id, user_id, full_name, language_pref, timezone, theme, "
    "email_notifications, push_notifications, task_reminders, maintenance_alerts, "
    "low_stock_alerts, expense_alerts, share_usage_data, analytics, crash_reports, "
    "auto_save_interval, cache_size, interface_density, font_size, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, "
    "$19, $20, $21)";

constexpr char kSelectProfileSql[] = "SELECT * FROM profiles WHERE user_id = $1";

json bound_value(const json& record, const Column& column) {
  switch (column.kind) {
    case Kind::kText:
      return api::nullable(api::text_field(record, column.name));
    case Kind::kNullableText:
      return api::nullable(api::nonempty_text_field(record, column.name));
    case Kind::kSwitch:
      return api::bool_field(record, column.name).value_or(0);
    case Kind::kNumber:
      if (!api::number_field(record, column.name)) return nullptr;
      return record.at(column.name);  // keeps integers integral
  }
  return nullptr;
}

void save_on(bridge::Connection& db, const json& profile) {
  if (!profile.is_object()) throw std::invalid_argument("invalid profile: expected an object");
  json values = json::array();
  for (const Column& column : kColumns) values.push_back(bound_value(profile, column));
  db.execute(kSaveProfileSql, values);
}

ordered_json get_on(bridge::Connection& db, const std::string& user_id) {
  ordered_json rows = db.select(kSelectProfileSql, json::array({user_id}));
  return rows.empty() ? ordered_json(nullptr) : rows.front();
}

ordered_json create_on(DatabaseService& service, bridge::Connection& db, const std::string& user_id,
                       const std::string& full_name) {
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
                      {"analytics", true},
                      {"crash_reports", true},
                      {"auto_save_interval", 5},
                      {"cache_size", 100},
                      {"interface_density", "comfortable"},
                      {"font_size", "medium"},
                      {"created_at", now},
                      {"updated_at", now}};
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
  auto lease = service.getDatabase();
  return create_on(service, *lease, user_id, full_name);
}

ordered_json get_or_create_user_profile(DatabaseService& service, const std::string& user_id,
                                        const std::string& full_name) {
  auto lease = service.getDatabase();
  ordered_json existing = get_on(*lease, user_id);
  return existing.is_null() ? create_on(service, *lease, user_id, full_name) : existing;
}

}  // namespace data
