// What one crop cycle earned over its whole life: the revenue of the sales that belong to it
// (direct and traced through its harvest batches), less the stock it used at its cost and the
// expenses linked to it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// {cycleId, cycleName, cropName, farmId, currency, revenue, revenueBySource: {direct, traced},
//  sales, costs: {total, stock, expenses, uncosted, byCategory: [{category, source, amount}]},
//  margin, area, areaUnit, marginPerArea, yield, yieldUnit, marginPerYieldUnit}, read in one
// snapshot. Throws "Crop cycle not found".
nlohmann::ordered_json get_cycle_margin(DatabaseService& service, const std::string& cycle_id);

}  // namespace data
