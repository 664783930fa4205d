// The inputs a farm's cycles received in a period, as an organic certifier asks for them: every
// use of stock on a cycle, and every treatment, fertilizer and planting record that took nothing
// from stock.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// Rows oldest first (date, then stored order): {date, cycleId, cycleName, area, areaUnit,
// recordId, recordType, product, quantity, unit, lot, supplier, notes}, read in one snapshot.
// Throws as get_profit_and_loss for the period and the farm.
nlohmann::ordered_json get_input_log(DatabaseService& service, const std::string& farm_id,
                                     const std::string& from, const std::string& to);

}  // namespace data
