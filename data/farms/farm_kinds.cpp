/*
 * Decides which records a farm type allows and blocks a type change that would leave existing
 * records without a place. The two keeps_ predicates hold the rule, with "mixed" satisfying both,
 * and check_farm_type_change sets them against row counts read on the caller's connection. It only
 * reads and throws; the caller writes the new type.
 */
#include "data/farms/farm_kinds.h"

#include <stdexcept>

#include "bridge/connection.h"

namespace data {
namespace {

using nlohmann::json;

// The outer SELECT has no FROM, so it yields exactly one row even for an unknown farm id (0 and
// 0).
constexpr char kCountKeptSql[] =
    "SELECT (SELECT COUNT(*) FROM crop_cycles WHERE farm_id = $1) + "
    "(SELECT COUNT(*) FROM crop_types WHERE farm_id = $1) AS crops, "
    "(SELECT COUNT(*) FROM livestocks WHERE farm_id = $1) AS animals";

}  // namespace

bool is_farm_type(const std::string& farm_type) {
  return farm_type == "crop" || farm_type == "livestock" || farm_type == "mixed";
}

bool keeps_crops(const std::string& farm_type) {
  return farm_type == "crop" || farm_type == "mixed";
}

bool keeps_livestock(const std::string& farm_type) {
  return farm_type == "livestock" || farm_type == "mixed";
}

void check_farm_type_change(bridge::Connection& db, const std::string& farm_id,
                            const std::string& farm_name, const std::string& farm_type) {
  // Must come first: an unknown type fails both keeps_ tests and would otherwise be reported as a
  // problem with records.
  if (!is_farm_type(farm_type)) {
    throw std::invalid_argument("Invalid farm type: " + farm_type +
                                " (expected crop, livestock or mixed)");
  }
  const json row = db.select(kCountKeptSql, json::array({farm_id})).at(0);
  const long long crops = row["crops"].get<long long>();
  const long long animals = row["animals"].get<long long>();
  // Going from mixed to crop with 3 animals stops here with "still has 3 animals"; with none it
  // passes, whatever the crop count.
  if (!keeps_livestock(farm_type) && animals > 0) {
    throw std::runtime_error(farm_name + " still has " + std::to_string(animals) +
                             (animals == 1 ? " animal" : " animals") + ": keep it a " +
                             "mixed farm, or remove them before making it a " + farm_type +
                             " farm.");
  }
  if (!keeps_crops(farm_type) && crops > 0) {
    throw std::runtime_error(farm_name + " still has crop types or cycles: keep it a mixed " +
                             "farm, or remove them before making it a " + farm_type + " farm.");
  }
}

}  // namespace data
