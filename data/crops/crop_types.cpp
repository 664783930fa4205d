/*
 * Reads and writes a farm's crop types. Create and update both pass the form through
 * template_values, which checks it and returns nine values in placeholder order; each then adds
 * its own ids and timestamps around them. The form is checked before a database lease is taken, so
 * a refused form never reaches the database. Both writes finish by selecting the row again, so the
 * caller gets what was stored rather than what was sent.
 */
#include "data/crops/crop_types.h"

#include <stdexcept>

#include "bridge/connection.h"
#include "data/api_support.h"
#include "data/crops/crop_form.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr char kSelectCropTypesByFarmSql[] =
    "SELECT * FROM crop_types WHERE farm_id = $1 ORDER BY created_at DESC";

constexpr char kSelectCropTypeSql[] = "SELECT * FROM crop_types WHERE id = $1";

// The nine form values fill $3 to $11, between the two ids and the two timestamps. A new crop type
// has no earlier harvest setting to keep, so a missing one becomes 0.
constexpr char kInsertCropTypeSql[] =
    "INSERT INTO crop_types (id, farm_id, name, variety, category, typical_growing_days, "
    "typical_yield_per_unit, yield_unit, area_unit, notes, harvested_several_times, created_at, "
    "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, coalesce($11, 0), $12, $13)";

// A form without the harvest setting keeps the stored one.
constexpr char kUpdateCropTypeSql[] =
    "UPDATE crop_types SET name = $1, variety = $2, category = $3, typical_growing_days = $4, "
    "typical_yield_per_unit = $5, yield_unit = $6, area_unit = $7, notes = $8, "
    "harvested_several_times = coalesce($9, harvested_several_times), updated_at = $10 "
    "WHERE id = $11";

// 1 or 0 for a true/false (or 1/0) setting, null when the form leaves it out.
json several_harvests(const json& form) {
  // The contains test must come first, since reading an absent key from a const object is
  // undefined. An explicit null counts as left out.
  if (!form.contains("harvested_several_times") || form["harvested_several_times"].is_null()) {
    return nullptr;
  }
  const json& value = form["harvested_several_times"];
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  // Only the whole numbers 0 and 1 pass: 2, 1.0 and the text "true" all reach the throw below.
  if (value.is_number_integer() && (value == 0 || value == 1)) return value;
  throw std::invalid_argument("invalid value for harvested_several_times: expected true or false");
}

// The nine template values in the statements' order, name first.
json template_values(const json& form) {
  // The column names double as the list of accepted keys, so a new form field has to be added
  // here, in the array below and in both statements.
  crop_form::check_keys(
      form, "form",
      {"name", "variety", "category", "typical_growing_days", "typical_yield_per_unit",
       "yield_unit", "area_unit", "notes", "harvested_several_times"});
  auto name = crop_form::trimmed(form, "name");
  if (!name) throw std::runtime_error("Crop type name is required");
  for (std::string_view key : {"typical_growing_days", "typical_yield_per_unit"}) {
    // A value that reads as no number falls back to 0 and passes, to be stored as NULL; -5 is
    // refused for either field.
    if (crop_form::nonzero_number(form, key).value_or(0) < 0) {
      throw std::invalid_argument("invalid value for " + std::string(key) +
                                  ": expected a number of 0 or more");
    }
  }
  // The order is the contract with the SQL: these are $1 to $9 of the update and $3 to $11 of the
  // insert. Moving one entry would store values in the wrong columns.
  return json::array({*name, api::nullable(crop_form::trimmed(form, "variety")),
                      api::nullable(crop_form::trimmed(form, "category")),
                      api::nullable(crop_form::nonzero_integer(form, "typical_growing_days")),
                      api::nullable(crop_form::nonzero_number(form, "typical_yield_per_unit")),
                      api::nullable(crop_form::trimmed(form, "yield_unit")),
                      api::nullable(crop_form::trimmed(form, "area_unit")),
                      api::nullable(crop_form::trimmed(form, "notes")), several_harvests(form)});
}

}  // namespace

ordered_json list_crop_types(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  return lease->select(kSelectCropTypesByFarmSql, json::array({farm_id}));
}

ordered_json get_crop_type(DatabaseService& service, const std::string& crop_type_id) {
  auto lease = service.getDatabase();
  return api::first_or_null(lease->select(kSelectCropTypeSql, json::array({crop_type_id})));
}

ordered_json create_crop_type(DatabaseService& service, const std::string& farm_id,
                              const json& form) {
  json values = template_values(form);
  auto lease = service.getDatabase();
  const std::string id = DatabaseService::random_uuid();
  const std::string now = DatabaseService::now_iso();
  // Putting the id and the farm in front shifts the name from $1 to $3. The same timestamp is then
  // added twice, so created_at and updated_at start out equal.
  values.insert(values.begin(), {json(id), json(farm_id)});
  values.push_back(now);
  values.push_back(now);
  lease->execute(kInsertCropTypeSql, values);
  return api::first_or_null(lease->select(kSelectCropTypeSql, json::array({id})));
}

ordered_json update_crop_type(DatabaseService& service, const std::string& crop_type_id,
                              const json& form) {
  json values = template_values(form);
  auto lease = service.getDatabase();
  // These two follow the nine form values as $10 and $11, so the time must be added before the id.
  values.push_back(DatabaseService::now_iso());
  values.push_back(crop_type_id);
  // No affected row means that no crop type has this id, and the update has then changed nothing.
  if (lease->execute(kUpdateCropTypeSql, values).rows_affected == 0) {
    throw std::runtime_error("Crop type not found");
  }
  return api::first_or_null(lease->select(kSelectCropTypeSql, json::array({crop_type_id})));
}

}  // namespace data
