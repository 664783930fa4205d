/*
 * Decides whether the links of an expense may stand together and belong to the farm, and returns
 * the record with them settled. The shape of the links and the rule against mixing them are
 * checked first, without a query; the crop cycle, the farm's type and the animal are then looked
 * up only when a link calls for them. It writes nothing itself: insert_expense and update_expense
 * store the result.
 */
#include "data/expenses/expense_links.h"

#include <stdexcept>

#include "bridge/connection.h"
#include "data/api_support.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr char kSelectCycleFarmSql[] = "SELECT farm_id FROM crop_cycles WHERE id = $1";
constexpr char kSelectAnimalSql[] = "SELECT farm_id, type FROM livestocks WHERE id = $1";
constexpr char kSelectFarmTypeSql[] = "SELECT farm_type FROM farms WHERE id = $1";

// The link's text, null for absent, null or empty; anything else is refused.
json link_value(json& record, const char* key) {
  auto found = record.find(key);
  if (found == record.end()) return json();
  if (found->is_null()) return json();
  if (!found->is_string()) {
    throw std::invalid_argument(std::string("invalid value for ") + key + ": expected text");
  }
  if (found->get_ref<const std::string&>().empty()) *found = nullptr;
  return *found;
}

}  // namespace

json settle_expense_links(bridge::Connection& db, const std::string& farm_id, json record) {
  const json cycle = link_value(record, "crop_cycle_id");
  const json animal = link_value(record, "livestock_id");
  const json type = link_value(record, "livestock_type");
  if (!cycle.is_null() && (!animal.is_null() || !type.is_null())) {
    throw std::invalid_argument("An expense is linked to a crop cycle or to livestock, not both");
  }
  if (!cycle.is_null()) {
    const ordered_json row =
        api::first_or_null(db.select(kSelectCycleFarmSql, json::array({cycle})));
    // The null test has to come first, because indexing a null row throws a type error. Another
    // farm's cycle gets the same answer as one that does not exist.
    if (row.is_null() || row["farm_id"] != farm_id)
      throw std::runtime_error("Crop cycle not found");
  }
  // Expenses without livestock links end here and skip the farm type query.
  if (animal.is_null() && type.is_null()) return record;

  const ordered_json farm =
      api::first_or_null(db.select(kSelectFarmTypeSql, json::array({farm_id})));
  if (!farm.is_null() && farm["farm_type"] != "livestock" && farm["farm_type"] != "mixed") {
    throw std::invalid_argument("Only livestock and mixed farms can link a cost to animals");
  }
  if (!animal.is_null()) {
    const ordered_json row = api::first_or_null(db.select(kSelectAnimalSql, json::array({animal})));
    if (row.is_null() || row["farm_id"] != farm_id) throw std::runtime_error("Animal not found");
    if (type.is_null()) record["livestock_type"] = row["type"];
  }
  return record;
}

}  // namespace data
