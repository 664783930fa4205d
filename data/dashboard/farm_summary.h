// The dashboard's figures for one farm, counted by SQL in one transaction instead of reading
// every list of the farm.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace bridge {
class Connection;
}

namespace data {

class DatabaseService;

// {workers (active), pendingTasks (not completed), inventoryItems, monthlyExpenses (expenses
// whose date lies in `month`, "YYYY-MM"), activeCrops (cycles neither harvested nor failed),
// livestock, equipment, recentTasks (the first five pending tasks: undated first, then by due
// date), currency (of the farm's settings, created with their defaults when missing; "GHS" when
// empty), activeArea (see active_area_by_unit)}. Throws std::invalid_argument for a malformed
// month.
nlohmann::ordered_json get_farm_summary(DatabaseService& service, const std::string& farm_id,
                                        const std::string& month);

// The planted area of the farm's active cycles converted into `area_unit` (the farm's): {unit,
// area, cycles (counted in the total), others: [{unit, area, cycles}] (units that are no known
// area unit, never added)}, or null when no active cycle has an area.
nlohmann::ordered_json active_area_by_unit(bridge::Connection& db, const std::string& farm_id,
                                           const std::string& area_unit);

// The settings the figures need (currency, area unit, measurement unit), read on `db` (a reader);
// a farm without settings gets its default settings created on the writer first.
nlohmann::json figure_settings(DatabaseService& service, bridge::Connection& db,
                               const std::string& farm_id);
// The farm's currency code from those settings ("GHS" when none is set).
nlohmann::json farm_currency(const nlohmann::json& settings);

// SQL that holds when the text `column` starts with the "YYYY-MM" that `month` (an SQL
// expression) names, written as a range of an index on the column: the range ends at the
// smallest text after every one with the prefix (its last character raised by one).
std::string in_month_sql(std::string_view column, std::string_view month);

// The host's current local calendar day ("YYYY-MM-DD") and month ("YYYY-MM").
std::string local_today();
std::string local_month();

// Throw std::invalid_argument "invalid argument <name>: expected ..." unless `value` is a
// calendar day "YYYY-MM-DD" / a month "YYYY-MM".
void check_day(const std::string& value, const char* name);
void check_month(const std::string& value, const char* name);

}  // namespace data
