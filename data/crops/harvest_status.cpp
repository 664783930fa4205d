/*
 * Reads in one query, on a read lease, which harvested cycles of a farm have no inventory row
 * pointing at them, and returns the bare ids as a flat JSON array.
 */
#include "data/crops/harvest_status.h"

#include "data/database_service.h"

namespace data {
namespace {

// The rowid settles the order of cycles that share a created_at.
constexpr char kUnprocessedHarvestCyclesSql[] =
    "SELECT cc.id FROM crop_cycles cc WHERE cc.farm_id = $1 AND cc.status = 'harvested' "
    "AND NOT EXISTS (SELECT 1 FROM inventory i WHERE i.crop_cycle_id = cc.id) "
    "ORDER BY cc.created_at DESC, cc.rowid DESC";

}  // namespace

nlohmann::ordered_json get_unprocessed_harvest_cycles(DatabaseService& service,
                                                      const std::string& farm_id) {
  auto lease = service.readDatabase();
  nlohmann::ordered_json ids = nlohmann::ordered_json::array();
  for (const auto& row :
       lease->select(kUnprocessedHarvestCyclesSql, nlohmann::json::array({farm_id}))) {
    ids.push_back(row["id"]);
  }
  return ids;
}

}  // namespace data
