/*
 * Lists, creates, updates and deletes rows of the equipment table. A create checks the incoming
 * object and fills its defaults before it takes the connection lease, then inserts and reads the
 * row back on that one lease. Update and delete take the lease first and hand it to the shared
 * update_record and delete_kept, along with the table name and the not-found message. The column
 * list and the value rules serve both create and update, so a change to either one affects both
 * paths. Refusals leave as exceptions.
 */
#include "data/equipment/equipment.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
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

// Built once, on the first call, and shared by reference afterwards. A new column has to be added
// here as well as to the INSERT and its value list; without an entry here check_fields refuses it
// on create.
const std::vector<std::string_view>& equipment_columns() {
  static const std::vector<std::string_view> columns{"id",
                                                     "farm_id",
                                                     "name",
                                                     "type",
                                                     "model",
                                                     "manufacturer",
                                                     "serial_number",
                                                     "status",
                                                     "condition",
                                                     "location",
                                                     "purchase_date",
                                                     "purchase_price",
                                                     "current_value",
                                                     "last_maintenance",
                                                     "next_maintenance",
                                                     "hours_used",
                                                     "fuel_type",
                                                     "operator",
                                                     "created_at",
                                                     "updated_at"};
  return columns;
}

// Optional texts: stored as empty text when absent, null or empty.
constexpr std::string_view kOptionalTexts[] = {
    "model",         "manufacturer",     "serial_number",    "location",
    "purchase_date", "last_maintenance", "next_maintenance", "fuel_type",
    "operator"};
// Stored as 0 when not given, so these columns get a number on create rather than null.
constexpr std::string_view kAmounts[] = {"purchase_price", "current_value", "hours_used"};

// The create default "operational" is filled in after the rules have run on the caller's record,
// so nothing checks it against this list; keep the two in step when renaming a status.
constexpr std::string_view kStatuses[] = {"operational", "maintenance", "out_of_service"};
// Has to keep "good", which create_equipment writes when no condition is given.
constexpr std::string_view kConditions[] = {"excellent", "good", "fair", "poor"};
// Each entry gives a field, its kind and, where needed, the permitted values and a message. Create
// and update share the table. Plain texts such as model or location have no entry.
constexpr checks::Rule kRules[] = {
    {"name", checks::Kind::kRequiredText, {}, "Name is required"},
    {"type", checks::Kind::kText},
    {"status", checks::Kind::kText, kStatuses},
    {"condition", checks::Kind::kText, kConditions},
    {"purchase_date", checks::Kind::kDate},
    {"last_maintenance", checks::Kind::kDate},
    {"next_maintenance", checks::Kind::kDate},
    {"purchase_price", checks::Kind::kNonNegative},
    {"current_value", checks::Kind::kNonNegative},
    {"hours_used", checks::Kind::kNonNegative},
};

constexpr char kNotFound[] = "Equipment not found";

// created_at is written by now_iso() as fixed-width text, year first, so sorting the text in
// descending order puts the newest first.
constexpr char kSelectEquipmentByFarmSql[] =
    "SELECT * FROM equipment WHERE farm_id = $1 ORDER BY created_at DESC";

// The parameters are positional: the array in create_equipment must list its 20 values in exactly
// this column order, or values land in the wrong columns.
constexpr char kInsertEquipmentSql[] =
    "INSERT INTO equipment (id, farm_id, name, type, model, manufacturer, serial_number, status, "
    "condition, location, purchase_date, purchase_price, current_value, last_maintenance, "
    "next_maintenance, hours_used, fuel_type, operator, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, "
    "$20)";

constexpr char kSelectEquipmentSql[] = "SELECT * FROM equipment WHERE id = $1";

// Empty text counts as blank too, since the search finds nothing in it: "" and " \t" are blank, "
// a" is not.
bool is_blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// Refuses the whole record at the first field that may not be set. The four names excluded by hand
// are real columns, but their values come from the farm argument, the id generator and the clock,
// so a caller that sends "id" gets an error instead of having it silently ignored.
void check_fields(const json& record) {
  for (const auto& [field, value] : record.items()) {
    const auto& columns = equipment_columns();
    const bool writable = field != "id" && field != "farm_id" && field != "created_at" &&
                          field != "updated_at" &&
                          std::find(columns.begin(), columns.end(), field) != columns.end();
    if (!writable) throw std::invalid_argument("unknown field \"" + field + "\" for equipment");
  }
}

}  // namespace

ordered_json get_equipment_by_farm(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  return lease->select(kSelectEquipmentByFarmSql, json::array({farm_id}));
}

ordered_json create_equipment(DatabaseService& service, const std::string& farm_id,
                              const json& equipment) {
  if (!equipment.is_object()) throw std::invalid_argument("invalid equipment: expected an object");
  check_fields(equipment);
  const auto name = api::text_field(equipment, "name");
  // Must come before the insert, which dereferences name without testing it again. An absent name
  // and one made of spaces get the same message.
  if (!name || is_blank(*name)) throw std::invalid_argument("Name is required");
  checks::check_record(equipment, kRules);

  // The insert below looks these up by key. On a non-const JSON object an unknown key yields null
  // instead of an error, so a text used there must also be listed in kOptionalTexts. The same
  // holds for amounts and kAmounts.
  json texts = json::object();
  for (std::string_view field : kOptionalTexts) {
    texts[std::string(field)] = api::text_field(equipment, field).value_or("");
  }
  json amounts = json::object();
  for (std::string_view field : kAmounts) {
    amounts[std::string(field)] = api::number_field(equipment, field).value_or(0.0);
  }

  // Taken only after the checks above, so a record they refuse never waits for the connection.
  auto lease = service.getDatabase();
  const std::string id = service.generate_id();
  // One instant for both timestamps, so a new row has created_at equal to updated_at.
  const std::string now = DatabaseService::now_iso();
  lease->execute(kInsertEquipmentSql,
                 json::array({id,
                              farm_id,
                              *name,
                              api::nullable(api::text_field(equipment, "type")),
                              texts["model"],
                              texts["manufacturer"],
                              texts["serial_number"],
                              api::nonempty_text_field(equipment, "status").value_or("operational"),
                              api::nonempty_text_field(equipment, "condition").value_or("good"),
                              texts["location"],
                              texts["purchase_date"],
                              amounts["purchase_price"],
                              amounts["current_value"],
                              texts["last_maintenance"],
                              texts["next_maintenance"],
                              amounts["hours_used"],
                              texts["fuel_type"],
                              texts["operator"],
                              now,
                              now}));
  // Read back under the same lease, so the caller gets the row as the database stored it, defaults
  // included.
  return api::first_or_null(lease->select(kSelectEquipmentSql, json::array({id})));
}

void update_equipment(DatabaseService& service, const std::string& equipment_id,
                      const json& changes) {
  if (!changes.is_object()) throw std::invalid_argument("invalid changes: expected an object");
  // Held until update_record returns, so no other lease holder can work on the connection halfway
  // through.
  auto lease = service.getDatabase();
  update_record(*lease, {"equipment", equipment_columns(), kRules, kNotFound}, equipment_id,
                changes, DatabaseService::now_iso());
}

std::string delete_equipment(DatabaseService& service, const std::string& equipment_id) {
  auto lease = service.getDatabase();
  // The two equal words are separate arguments: delete_expense passes "expense" and "expenses",
  // the second being the table name. For equipment both happen to be the same word.
  return delete_kept(*lease, "equipment", "equipment", equipment_id, kNotFound);
}

}  // namespace data
