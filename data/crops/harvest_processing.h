// Processing a harvest into stock as one unit of work: the batch, its optional repackaging run,
// the stock item and its first movement are stored together or not at all, so a failed attempt
// leaves no batch behind and a retry does not number a second one.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "data/crops/harvest_batches.h"
#include "data/crops/repackaging.h"

namespace data {

class DatabaseService;

// Numbers and inserts the batch for the cycle `cycle.id` (prefix from `cycle.name`) and takes it
// into stock for `farm_id` in one transaction. The repackaging record, when given, needs no
// batch id, and its original quantity, unit and date default to the harvest's. Throws "Crop
// cycle not found" for a cycle that is not stored under the farm. Returns {batch,
// inventoryItem, repackaging}.
nlohmann::ordered_json process_harvest(DatabaseService& service, const std::string& farm_id,
                                       const nlohmann::json& cycle, const Harvest& harvest,
                                       const HarvestStock& stock);

}  // namespace data
