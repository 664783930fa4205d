/*
 * Stores one row of settings per farm and supplies defaults for a farm that has none. Writes go
 * through save_on, which checks the id and the area unit and binds a full record in the order of
 * the column table. A partial edit is checked, overlaid on the existing or newly created row, and
 * saved whole. The column table decides the accepted field names, the binding order and the fields
 * an edit can reach, so it and the SQL text must change together. The helpers that take a
 * connection let several steps share one lease and one transaction.
 */
#include "data/farms/settings.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/api_support.h"
#include "data/checks.h"
#include "data/database_service.h"
#include "data/farms/farms.h"
#include "data/units/units.h"

namespace data {
namespace {

using api::FieldKind;
using nlohmann::json;
using nlohmann::ordered_json;

// Table order, which is also the order of the parameters of kSaveSettingsSql.
constexpr std::array<api::Field, 27> kColumns{{
    {"id", FieldKind::kText},
    {"farm_id", FieldKind::kText},
    {"currency", FieldKind::kText},
    {"measurement_unit", FieldKind::kText},
    {"timezone", FieldKind::kText},
    {"language", FieldKind::kText},
    {"fiscal_year_start", FieldKind::kText},
    {"task_reminders", FieldKind::kSwitch},
    {"weather_alerts", FieldKind::kSwitch},
    {"inventory_thresholds", FieldKind::kSwitch},
    {"equipment_maintenance", FieldKind::kSwitch},
    {"financial_alerts", FieldKind::kSwitch},
    {"harvest_reminders", FieldKind::kSwitch},
    {"working_hours_start", FieldKind::kText},
    {"working_hours_end", FieldKind::kText},
    {"break_duration", FieldKind::kNumber},
    {"overtime_rate", FieldKind::kNumber},
    {"budget_categories", FieldKind::kText},
    {"tax_rate", FieldKind::kNumber},
    {"payment_terms", FieldKind::kNumber},
    {"planting_schedule", FieldKind::kNonemptyText},
    {"irrigation_mode", FieldKind::kNonemptyText},
    {"feeding_schedule", FieldKind::kNonemptyText},
    {"breeding_program", FieldKind::kNonemptyText},
    {"created_at", FieldKind::kText},
    {"updated_at", FieldKind::kText},
    {"area_unit", FieldKind::kNonemptyText},  // added later, so after updated_at
}};

// Placeholders follow kColumns by position: farm_id is $2 and area_unit is $27. A new column needs
// the same place in both, and its own line in the update part, or later saves would leave it
// unchanged.
constexpr char kSaveSettingsSql[] =
    "INSERT INTO farm_settings (id, farm_id, currency, measurement_unit, timezone, "
    "language, fiscal_year_start, task_reminders, weather_alerts, inventory_thresholds, "
    "equipment_maintenance, financial_alerts, harvest_reminders, working_hours_start, "
    "working_hours_end, break_duration, overtime_rate, budget_categories, tax_rate, "
    "payment_terms, planting_schedule, irrigation_mode, feeding_schedule, breeding_program, "
    "created_at, updated_at, area_unit) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, "
    "$12, $13, $14, $15, $16, $17, $18, $19, $20, $21, $22, $23, $24, $25, $26, $27) "
    // The farm's row is updated in place: its id, farm and creation stay, nothing is deleted.
    "ON CONFLICT (farm_id) DO UPDATE SET currency = excluded.currency, "
    "measurement_unit = excluded.measurement_unit, timezone = excluded.timezone, "
    "language = excluded.language, fiscal_year_start = excluded.fiscal_year_start, "
    "task_reminders = excluded.task_reminders, weather_alerts = excluded.weather_alerts, "
    "inventory_thresholds = excluded.inventory_thresholds, "
    "equipment_maintenance = excluded.equipment_maintenance, "
    "financial_alerts = excluded.financial_alerts, harvest_reminders = excluded.harvest_reminders, "
    "working_hours_start = excluded.working_hours_start, "
    "working_hours_end = excluded.working_hours_end, break_duration = excluded.break_duration, "
    "overtime_rate = excluded.overtime_rate, budget_categories = excluded.budget_categories, "
    "tax_rate = excluded.tax_rate, payment_terms = excluded.payment_terms, "
    "planting_schedule = excluded.planting_schedule, irrigation_mode = excluded.irrigation_mode, "
    "feeding_schedule = excluded.feeding_schedule, breeding_program = excluded.breeding_program, "
    "updated_at = excluded.updated_at, area_unit = excluded.area_unit";

// Only these fields are checked by value in check_changes; a column not named here passes it. The
// area unit is checked later, in save_on.
constexpr checks::Rule kRules[] = {
    {"break_duration", checks::Kind::kNonNegative}, {"overtime_rate", checks::Kind::kNonNegative},
    {"tax_rate", checks::Kind::kPercentage},        {"payment_terms", checks::Kind::kNonNegative},
    {"fiscal_year_start", checks::Kind::kText},
};

// As the settings form checks them; empty text clears a setting, so it passes.
constexpr auto kColumnNames = [] {
  // Derived from kColumns at compile time, so a column added there is accepted in edits without a
  // second list to maintain.
  std::array<std::string_view, kColumns.size()> names{};
  for (std::size_t i = 0; i < kColumns.size(); ++i) names[i] = kColumns[i].name;
  return names;
}();

void check_changes(const json& changes, const std::string& farm_id) {
  api::refuse_unknown_fields(changes, kColumnNames, "farm_settings");
  for (const auto& [field, value] : changes.items()) {
    // Repeating the farm's own id is allowed. The test stands before the empty-text skip below, so
    // an empty farm_id is compared as well.
    if (field == "farm_id" && value != farm_id) {
      throw std::invalid_argument("A record cannot move to another farm");
    }
    // Without this skip, clearing tax_rate with "" would be put to the percentage check as if it
    // were a value.
    if (value.is_string() && value.get_ref<const std::string&>().empty()) continue;
    if (const checks::Rule* rule = checks::find_rule(kRules, field))
      checks::check_value(*rule, value);
  }
}

constexpr char kSelectSettingsSql[] = "SELECT * FROM farm_settings WHERE farm_id = $1";

// Expects a complete record: the upsert sets each updatable column, so a field missing from
// `settings` does not keep its stored value. Partial edits have to be merged into the current row
// first.
void save_on(bridge::Connection& db, const json& settings) {
  if (!settings.is_object()) throw std::invalid_argument("invalid settings: expected an object");
  // A NULL primary key is accepted by SQLite, so a record without id would still be stored.
  if (!api::text_field(settings, "id")) {
    throw std::invalid_argument("invalid value for id: expected text");
  }
  const auto area_unit = api::nonempty_text_field(settings, "area_unit");
  // A known unit that does not measure area is refused just like an unknown name. With no area
  // unit in the record the check is skipped.
  if (area_unit &&
      (!units::find(*area_unit) || units::find(*area_unit)->family != units::Family::kArea)) {
    throw std::invalid_argument("Unknown area unit: " + *area_unit);
  }
  // An edit empties a setting, a switch or number included, by sending it as empty text.
  db.execute(kSaveSettingsSql, api::bound_fields(settings, kColumns, api::EmptyText::kAbsent));
}

// Gives null for a farm without a row, which get_or_create_on takes as the signal to create one.
ordered_json get_on(bridge::Connection& db, const std::string& farm_id) {
  return api::first_or_null(db.select(kSelectSettingsSql, json::array({farm_id})));
}

// The defaults pass through save_on like any other record, so they must meet its checks:
// "hectares" has to be a known area unit, or creating settings would throw.
ordered_json create_on(DatabaseService& service, bridge::Connection& db, const std::string& farm_id,
                       const std::string& now) {
  ordered_json record{{"id", service.generate_id()},
                      {"farm_id", farm_id},
                      {"currency", "GHS"},
                      {"measurement_unit", "metric"},
                      {"timezone", "UTC"},
                      {"language", "en"},
                      {"fiscal_year_start", "january"},
                      {"task_reminders", true},
                      {"weather_alerts", true},
                      {"inventory_thresholds", true},
                      {"equipment_maintenance", true},
                      {"financial_alerts", true},
                      {"harvest_reminders", true},
                      {"working_hours_start", "08:00"},
                      {"working_hours_end", "17:00"},
                      {"break_duration", 60},
                      {"overtime_rate", 1.5},
                      {"budget_categories", "default"},
                      {"tax_rate", 0},
                      {"payment_terms", 30},
                      {"planting_schedule", nullptr},
                      {"irrigation_mode", nullptr},
                      {"feeding_schedule", nullptr},
                      {"breeding_program", nullptr},
                      {"created_at", now},
                      {"updated_at", now},
                      {"area_unit", "hectares"}};
  save_on(db, record);
  return record;
}

// Defaults are written only when the farm has no row, so existing settings are returned untouched.
ordered_json get_or_create_on(DatabaseService& service, bridge::Connection& db,
                              const std::string& farm_id, const std::string& now) {
  ordered_json existing = get_on(db, farm_id);
  return existing.is_null() ? create_on(service, db, farm_id, now) : existing;
}

}  // namespace

// An explicit area unit wins over the measurement system. With only measurement_unit "imperial"
// the answer is "acres"; with area_unit "hectares" beside it the answer is "hectares". Null
// settings, as for a farm without a row, also give "hectares".
std::string farm_area_unit(const json& settings) {
  if (settings.is_object()) {
    const auto unit = api::nonempty_text_field(settings, "area_unit");
    if (unit) return *unit;
    const auto system = api::nonempty_text_field(settings, "measurement_unit");
    if (system && *system == "imperial") return "acres";
  }
  return "hectares";
}

// A plain read: a farm without settings gives null and no defaults are written, unlike
// get_or_create_farm_settings.
ordered_json get_farm_settings(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  return get_on(*lease, farm_id);
}

// Takes the whole record, id included. For a few changed fields use update_farm_settings, which
// fills in the rest from the stored row.
void save_farm_settings(DatabaseService& service, const json& settings) {
  auto lease = service.getDatabase();
  save_on(*lease, settings);
}

ordered_json create_farm_settings(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  return create_on(service, *lease, farm_id, DatabaseService::now_iso());
}

// A read that may write: the first call for a farm stores the defaults, and later calls return
// that row.
ordered_json get_or_create_farm_settings(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  return get_or_create_on(service, *lease, farm_id, DatabaseService::now_iso());
}

void update_farm_settings(DatabaseService& service, const std::string& user_id,
                          const std::string& farm_id, const json& changes) {
  if (!changes.is_object()) throw std::invalid_argument("invalid changes: expected an object");
  // Bad input is refused before a connection is taken.
  check_changes(changes, farm_id);
  auto lease = service.getDatabase();
  bridge::Connection& db = *lease;
  // Checked before anything is read or created, so a refused edit does not leave a default row
  // behind.
  if (!can_edit_farm(db, user_id, farm_id)) throw std::runtime_error(kNoFarmSettingsPermission);

  const std::string now = DatabaseService::now_iso();
  // The first edit of a farm may create its defaults too; both writes land or neither does.
  bridge::Transaction transaction(db);
  // Defaults created here carry the edit's own instant: one instant per operation.
  json settings = get_or_create_on(service, db, farm_id, now);
  // An edit of {"tax_rate": 5} replaces that one value and leaves the other columns as read. The
  // id, farm_id and created_at of an edit are accepted but ignored, so the row keeps its identity.
  for (const api::Field& column : kColumns) {
    if (column.name == "id" || column.name == "farm_id" || column.name == "created_at") continue;
    auto change = changes.find(column.name);
    if (change != changes.end()) settings[std::string(column.name)] = *change;
  }
  // Set after the loop, so an updated_at sent with the edit is overwritten by the time of this
  // operation.
  settings["updated_at"] = now;
  save_on(db, settings);
  transaction.commit();
}

}  // namespace data
