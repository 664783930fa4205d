// The farm details screen's figures and charts, computed from the farm's own records.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// For the farm as of `today` ("YYYY-MM-DD", the user's calendar day):
//   currency                 the settings' currency (created with defaults when missing)
//   totalRevenue             sum of the final amounts of sales not cancelled
//   activeTasks, inventoryItems, workers (active)
//   inventoryAddedThisMonth, workersJoinedThisMonth
//   monthly      six rows {month "YYYY-MM", revenue, expenses, profit}, oldest first, ending
//                with today's month (sales by sale_date, expenses by date)
//   cropArea     {unit, slices [{name, area}], others [{unit, area, cycles}]} of the active
//                cycles by crop type in the farm's area unit (others: units of no known area
//                unit, left out), or null
//   weeklyTasks  six rows {weekStart (a Monday), completed, pending} of the tasks due in that
//                week, ending with today's week
//   livestockByType, livestockByHealth   [{name, value}] largest first
//   milk         {total, byType [{name, value}]}: daily averages of animals producing milk
//   inventoryLevels  [{item, unit, current, optimal}] of items with a maximum stock level,
//                    the emptiest first (at most eight)
//   recentActivity   the five latest events [{kind, subject, at}], newest first
// Throws std::invalid_argument for a malformed day.
nlohmann::ordered_json get_farm_details_figures(DatabaseService& service,
                                                const std::string& farm_id,
                                                const std::string& today);

}  // namespace data
