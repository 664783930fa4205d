// Which harvested crop cycles still wait to be taken into stock, for a whole farm at once, so a
// list of cycle cards asks once instead of once per card.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// Ids of the farm's cycles with status "harvested" that no stock item is linked to, newest
// first (the rule countLinkedStock applies to one cycle).
nlohmann::ordered_json get_unprocessed_harvest_cycles(DatabaseService& service,
                                                      const std::string& farm_id);

}  // namespace data
