/*
 * Lists, creates, updates and deletes the animals of a farm in the livestocks table. A create
 * checks the given fields, fills gaps with defaults, inserts the row and reads it back, while
 * updates and deletes go through the shared record helpers. The field table drives the column
 * list, the order of the bound values and the lookup of defaults, so it must stay in step with the
 * insert statement. Create and update share one set of rules and one reading of empty number
 * fields.
 */
#include "data/livestock/livestock.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/connection.h"
#include "data/api_support.h"
#include "data/checks.h"
#include "data/database_service.h"
#include "data/record_update.h"
#include "data/safety/deleted_records.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The record's fields in insert order, between farm_id and created_at.
using api::Field;
using api::FieldKind;
// Position decides the insert parameter: index 0 (type) binds to $3 and index 22 (vaccinations) to
// $25. A new field needs the array size, the column list and the placeholders of the insert
// changed together.
constexpr std::array<Field, 23> kRecordFields{{
    {"type", FieldKind::kText},
    {"breed", FieldKind::kNonemptyText},
    {"tag_number", FieldKind::kNonemptyText},
    {"name", FieldKind::kNonemptyText},
    {"gender", FieldKind::kNonemptyText},
    {"birth_date", FieldKind::kNonemptyText},
    {"acquisition_date", FieldKind::kNonemptyText},
    {"acquisition_type", FieldKind::kNonemptyText},
    {"weight", FieldKind::kNumber},
    {"weight_unit", FieldKind::kNonemptyText},
    {"health_status", FieldKind::kNonemptyText},
    {"vaccination_status", FieldKind::kNonemptyText},
    {"last_checkup_date", FieldKind::kNonemptyText},
    {"breeding_status", FieldKind::kNonemptyText},
    {"production_type", FieldKind::kNonemptyText},
    {"current_location", FieldKind::kNonemptyText},
    {"notes", FieldKind::kNonemptyText},
    {"next_checkup_date", FieldKind::kNonemptyText},
    {"breeding_due_date", FieldKind::kNonemptyText},
    {"breeding_sire", FieldKind::kNonemptyText},
    {"production_daily_average", FieldKind::kNumber},
    {"production_weekly_total", FieldKind::kNumber},
    {"vaccinations", FieldKind::kNonemptyText},
}};

// Every column of the table: the record's fields and those the insert fills itself.
const std::vector<std::string_view>& livestock_columns() {
  // Built once, on the first call. The views point at string literals, so they stay valid for the
  // life of the program.
  static const std::vector<std::string_view> columns = [] {
    std::vector<std::string_view> names{"id", "farm_id"};
    for (const Field& field : kRecordFields) names.push_back(field.name);
    names.insert(names.end(), {"created_at", "updated_at"});
    return names;
  }();
  return columns;
}

constexpr std::string_view kHealthStatuses[] = {"healthy", "sick", "injured", "quarantine"};
constexpr std::string_view kVaccinationStatuses[] = {"up_to_date", "overdue", "none"};
constexpr std::string_view kBreedingStatuses[] = {"not breeding", "breeding", "pregnant",
                                                  "neutered"};
// Fields without an entry here, such as breed and notes, have no value rule in this table.
constexpr checks::Rule kRules[] = {
    {"type", checks::Kind::kText},
    {"birth_date", checks::Kind::kDate},
    {"acquisition_date", checks::Kind::kDate},
    {"last_checkup_date", checks::Kind::kDate},
    {"next_checkup_date", checks::Kind::kDate},
    {"breeding_due_date", checks::Kind::kDate},
    {"weight", checks::Kind::kNonNegative},
    {"production_daily_average", checks::Kind::kNonNegative},
    {"production_weekly_total", checks::Kind::kNonNegative},
    {"health_status", checks::Kind::kText, kHealthStatuses},
    {"vaccination_status", checks::Kind::kText, kVaccinationStatuses},
    {"breeding_status", checks::Kind::kText, kBreedingStatuses},
};

// created_at is written from now_iso, and ISO timestamps of one format sort as text in time order,
// so this gives the newest first.
constexpr char kSelectLivestockByFarmSql[] =
    "SELECT * FROM livestocks WHERE farm_id = $1 ORDER BY created_at DESC";

// $1 and $2 take the id and farm, $3 to $25 the record's fields in table order, and $26 and $27
// the two timestamps.
constexpr char kInsertLivestockSql[] =
    "INSERT INTO livestocks (id, farm_id, type, breed, tag_number, name, gender, birth_date, "
    "acquisition_date, acquisition_type, weight, weight_unit, health_status, vaccination_status, "
    "last_checkup_date, breeding_status, production_type, current_location, notes, "
    "next_checkup_date, breeding_due_date, breeding_sire, production_daily_average, "
    "production_weekly_total, vaccinations, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, "
    "$19, $20, $21, $22, $23, $24, $25, $26, $27)";

constexpr char kSelectLivestockSql[] = "SELECT * FROM livestocks WHERE id = $1";

constexpr char kNotFound[] = "Animal not found";

// Empty text in a number field reads as absent, in a create and an update alike.
json with_empty_numbers_as_null(const json& record) {
  // Works on a copy and touches number fields only: {"weight": "", "name": ""} comes back with
  // weight null and name still empty text.
  json result = record;
  for (const Field& field : kRecordFields) {
    auto found = result.find(field.name);
    if (field.kind == FieldKind::kNumber && found != result.end() && found->is_string() &&
        found->get_ref<const std::string&>().empty()) {
      *found = nullptr;
    }
  }
  return result;
}

// An unknown name gives 23, one past the last field, so callers must pass a name that is in
// kRecordFields.
std::size_t field_index(std::string_view name) {
  const auto found = std::find_if(kRecordFields.begin(), kRecordFields.end(),
                                  [&](const Field& field) { return field.name == name; });
  return static_cast<std::size_t>(found - kRecordFields.begin());
}

}  // namespace

ordered_json get_livestock_by_farm(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  return lease->select(kSelectLivestockByFarmSql, json::array({farm_id}));
}

ordered_json create_livestock(DatabaseService& service, const std::string& farm_id,
                              const json& animal) {
  if (!animal.is_object()) throw std::invalid_argument("invalid animal: expected an object");
  // The allowed names include id, farm_id and the timestamps, but only record fields are bound
  // from the input, so values given for those four are not the ones inserted.
  api::refuse_unknown_fields(animal, livestock_columns(), "livestocks");
  json fields = api::bound_fields(animal, kRecordFields, api::EmptyText::kAbsent);
  // Checks the caller's values before the defaults go in, so a default added below has to satisfy
  // the rules by itself.
  checks::check_record(with_empty_numbers_as_null(animal), kRules);

  const std::string now = DatabaseService::now_iso();
  // Keeps the text before the 'T', so the default acquisition date and created_at come from the
  // same clock reading.
  const std::string today = now.substr(0, now.find('T'));
  const std::pair<std::string_view, json> defaults[] = {
      {"acquisition_date", today},
      {"acquisition_type", "purchased"},
      {"weight", 0},
      {"weight_unit", "kg"},
      {"health_status", "healthy"},
      {"vaccination_status", "up_to_date"},
      {"production_daily_average", 0},
      {"production_weekly_total", 0},
  };
  for (const auto& [name, value] : defaults) {
    json& bound = fields[field_index(name)];
    // Only null is replaced: a weight of 5 stays, and a weight left empty or out becomes 0.
    if (bound.is_null()) bound = value;
  }

  auto lease = service.getDatabase();
  const std::string id = service.generate_id();
  // Filled strictly in placeholder order: two ids, 23 fields and two timestamps make the 27 values
  // of the insert.
  json values = json::array({id, farm_id});
  for (auto& value : fields) values.push_back(std::move(value));
  // Both timestamps take the same value, so a new record starts with created_at equal to
  // updated_at.
  values.push_back(now);
  values.push_back(now);
  lease->execute(kInsertLivestockSql, values);
  // Reads the row back so the caller gets what the table holds, defaults and generated id
  // included.
  return api::first_or_null(lease->select(kSelectLivestockSql, json::array({id})));
}

// No defaults are filled in here, unlike in a create, so a number field sent as empty text is
// passed on as null and not as 0.
void update_livestock(DatabaseService& service, const std::string& animal_id, const json& changes) {
  if (!changes.is_object()) throw std::invalid_argument("invalid changes: expected an object");
  auto lease = service.getDatabase();
  update_record(*lease, {"livestocks", livestock_columns(), kRules, kNotFound}, animal_id,
                with_empty_numbers_as_null(changes), DatabaseService::now_iso());
}

std::string delete_livestock(DatabaseService& service, const std::string& animal_id) {
  auto lease = service.getDatabase();
  // Leaves the removal to the deleted-records helper and returns its text unchanged, in place of a
  // DELETE statement here.
  return delete_kept(*lease, "animal", "livestocks", animal_id, kNotFound);
}

}  // namespace data
