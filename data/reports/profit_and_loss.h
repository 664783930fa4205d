// A farm's profit and loss for a period: the revenue of its sales and the costs of its expenses,
// by month, by cycle and by animal type, with what belongs to none as its own line, so the totals
// equal the sales and expenses screens' sums for the same days.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// {farmId, from, to, currency, revenue, costs: {total, byCategory: [{category, amount}]}, margin,
//  byMonth: [{month, revenue, costs, margin}] (every month of the period),
//  byCycle: [{cycleId, cycleName, cropName, revenue, costs, margin, stockUsed}],
//  byAnimalType: [{type, costs}], unlinked: {revenue, costs}, sales, expenses}, read in one
// snapshot. Stock used is shown per cycle, outside the totals. Throws for a malformed day or
// `from` after `to` (see read_period), "Farm not found" for an unknown farm.
nlohmann::ordered_json get_profit_and_loss(DatabaseService& service, const std::string& farm_id,
                                           const std::string& from, const std::string& to);

}  // namespace data
