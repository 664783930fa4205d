/*
 * Adds up a farm's sales and expenses for a period and splits the same sums by month, cycle,
 * category and animal type. The queries run in one FarmSnapshot: grouped revenue, grouped costs,
 * stock used per cycle, then cycle names if a cycle turned up. Their rows feed ordered maps, and
 * after the commit the maps are sorted where needed and written out as JSON. A revenue or cost row
 * goes to the totals and to exactly one owner, so the cycle, animal type and unlinked sums
 * together make up the totals.
 */
#include "data/reports/profit_and_loss.h"

#include <algorithm>
#include <map>
#include <vector>

#include "bridge/connection.h"
#include "data/database_service.h"
#include "data/reports/attribution.h"
#include "data/reports/farm_snapshot.h"
#include "data/reports/period.h"
#include "data/reports/stock_uses.h"
#include "data/sales/sale_balance.h"
#include "data/units/units.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// $1 farm, $2 first day, $3 Period::end.
const std::string& revenue_sql() {
  // Grouping by month and cycle together lets one pass fill both breakdowns. Sales with no cycle
  // form groups with a null cycle_id, and TOTAL gives a floating-point 0 where SUM would give
  // null, so amount can be read as a number.
  static const std::string sql =
      "SELECT substr(sales.sale_date, 1, 7) AS month, " + reports::sale_cycle_sql() +
      " AS cycle_id, COUNT(*) AS count, TOTAL(" + sale_amount_sql() +
      ") AS amount FROM sales WHERE sales.farm_id = $1 AND sales.sale_date >= $2 AND "
      "sales.sale_date < $3 AND " +
      reports::kCountedSaleSql + " GROUP BY 1, 2";
  return sql;
}

const std::string& costs_sql() {
  static const std::string sql =
      "SELECT substr(expenses.date, 1, 7) AS month, " + reports::expense_cycle_sql() +
      " AS cycle_id, " + reports::expense_animal_type_sql() +
      " AS animal_type, expenses.category AS category, COUNT(*) AS count, TOTAL(" +
      reports::expense_amount_sql() +
      ") AS amount FROM expenses WHERE expenses.farm_id = $1 AND expenses.date >= $2 AND "
      "expenses.date < $3 GROUP BY 1, 2, 3, 4";
  return sql;
}

const std::string& stock_used_sql() {
  // A use is dated by its crop record, or by the planting date for a movement tied to the cycle
  // itself, so stock used falls in the period of the work.
  static const std::string sql = "WITH uses AS (" + reports::stock_uses_sql() +
                                 ") SELECT cycle_id, TOTAL(total_cost) AS amount FROM uses "
                                 "GROUP BY cycle_id";
  return sql;
}

const std::string& cycles_sql() {
  static const std::string sql = std::string("SELECT cc.id, ") + reports::kCycleNameSql +
                                 " AS cycle_name, " + reports::kCropNameSql +
                                 " AS crop_name FROM crop_cycles cc LEFT JOIN crop_types ct ON "
                                 "ct.id = cc.crop_type_id WHERE cc.farm_id = $1";
  return sql;
}

struct CycleFigures {
  double revenue = 0;
  double costs = 0;
  double stock_used = 0;
};

struct MonthFigures {
  double revenue = 0;
  double costs = 0;
};

double amount_of(const ordered_json& row) { return row["amount"].get<double>(); }

// Largest first; equal amounts by name.
ordered_json ranked(const std::map<std::string, double>& amounts, const char* name,
                    const char* value) {
  std::vector<std::pair<std::string, double>> lines(amounts.begin(), amounts.end());
  // The map hands the lines over in name order and a stable sort keeps that order among equals:
  // feed 50, fuel 80, seed 50 becomes fuel, feed, seed.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  ordered_json list = ordered_json::array();
  for (const auto& [key, amount] : lines) {
    list.push_back({{name, key}, {value, units::settle(amount)}});
  }
  return list;
}

}  // namespace

ordered_json get_profit_and_loss(DatabaseService& service, const std::string& farm_id,
                                 const std::string& from, const std::string& to) {
  reports::FarmSnapshot snapshot(service, farm_id, from, to);
  bridge::Connection& db = snapshot.db();

  std::map<std::string, MonthFigures> months;
  // Indexing creates the entry, so a month without sales or expenses still comes out as a line of
  // zeros.
  for (const std::string& month : reports::months_of(snapshot.period())) months[month];
  std::map<std::string, CycleFigures> cycles;
  std::map<std::string, double> categories, animal_types;
  double revenue = 0, costs = 0, unlinked_revenue = 0, unlinked_costs = 0;
  long long sales = 0, expenses = 0;

  for (const auto& row : db.select(revenue_sql(), snapshot.range())) {
    const double amount = amount_of(row);
    revenue += amount;
    sales += row["count"].get<long long>();
    if (row["month"].is_string()) months[row["month"].get<std::string>()].revenue += amount;
    // With 1000 sold from one cycle and 200 from none, revenue is 1200, that cycle gets 1000 and
    // unlinked_revenue gets 200.
    if (row["cycle_id"].is_string()) {
      cycles[row["cycle_id"].get<std::string>()].revenue += amount;
    } else {
      unlinked_revenue += amount;
    }
  }
  for (const auto& row : db.select(costs_sql(), snapshot.range())) {
    const double amount = amount_of(row);
    costs += amount;
    expenses += row["count"].get<long long>();
    if (row["month"].is_string()) months[row["month"].get<std::string>()].costs += amount;
    // An expense whose category is not text still needs a line, or byCategory would fall short of
    // the total.
    categories[row["category"].is_string() ? row["category"].get<std::string>() : ""] += amount;
    // The cycle is tested first, so an expense that has both a cycle and an animal type counts
    // once, for the cycle. Testing them independently would count it twice and break the sum of
    // the lines.
    if (row["cycle_id"].is_string()) {
      cycles[row["cycle_id"].get<std::string>()].costs += amount;
    } else if (row["animal_type"].is_string()) {
      animal_types[row["animal_type"].get<std::string>()] += amount;
    } else {
      unlinked_costs += amount;
    }
  }
  // A cycle that only used stock in the period enters the map here and gets a line with zero
  // revenue and costs.
  for (const auto& row : db.select(stock_used_sql(), snapshot.range())) {
    if (row["cycle_id"].is_string()) {
      cycles[row["cycle_id"].get<std::string>()].stock_used += amount_of(row);
    }
  }
  std::map<std::string, ordered_json> names;
  if (!cycles.empty()) {
    // This query takes the farm alone as its argument, since a cycle can earn or cost in a period
    // without being dated in it.
    for (auto& row : db.select(cycles_sql(), json::array({farm_id}))) {
      const std::string id = row["id"].get<std::string>();
      names[id] = std::move(row);
    }
  }
  const json currency = snapshot.currency();
  snapshot.commit();

  ordered_json by_month = ordered_json::array();
  for (const auto& [month, figures] : months) {
    by_month.push_back({{"month", month},
                        {"revenue", units::settle(figures.revenue)},
                        {"costs", units::settle(figures.costs)},
                        {"margin", units::settle(figures.revenue - figures.costs)}});
  }

  std::vector<std::pair<std::string, CycleFigures>> cycle_lines(cycles.begin(), cycles.end());
  std::stable_sort(cycle_lines.begin(), cycle_lines.end(), [](const auto& a, const auto& b) {
    if (a.second.revenue != b.second.revenue) return a.second.revenue > b.second.revenue;
    return a.second.costs > b.second.costs;
  });
  ordered_json by_cycle = ordered_json::array();
  for (const auto& [id, figures] : cycle_lines) {
    const auto named = names.find(id);
    // An id without a row among this farm's cycles keeps its line with null names, so its amounts
    // do not vanish from byCycle.
    const ordered_json cycle = named == names.end() ? ordered_json::object() : named->second;
    by_cycle.push_back({{"cycleId", id},
                        {"cycleName", cycle.value("cycle_name", json())},
                        {"cropName", cycle.value("crop_name", json())},
                        {"revenue", units::settle(figures.revenue)},
                        {"costs", units::settle(figures.costs)},
                        {"margin", units::settle(figures.revenue - figures.costs)},
                        {"stockUsed", units::settle(figures.stock_used)}});
  }

  return {
      {"farmId", farm_id},
      {"from", snapshot.period().from},
      {"to", snapshot.period().to},
      {"currency", currency},
      {"revenue", units::settle(revenue)},
      {"costs",
       {{"total", units::settle(costs)}, {"byCategory", ranked(categories, "category", "amount")}}},
      {"margin", units::settle(revenue - costs)},
      {"byMonth", std::move(by_month)},
      {"byCycle", std::move(by_cycle)},
      {"byAnimalType", ranked(animal_types, "type", "costs")},
      {"unlinked",
       {{"revenue", units::settle(unlinked_revenue)}, {"costs", units::settle(unlinked_costs)}}},
      {"sales", sales},
      {"expenses", expenses}};
}

}  // namespace data
