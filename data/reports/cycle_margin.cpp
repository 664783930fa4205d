#include "data/reports/cycle_margin.h"

#include <algorithm>
#include <stdexcept>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/api_support.h"
#include "data/dashboard/farm_summary.h"
#include "data/database_service.h"
#include "data/farms/settings.h"
#include "data/reports/attribution.h"
#include "data/sales/sale_balance.h"
#include "data/units/units.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

const std::string& cycle_sql() {
  static const std::string sql = std::string("SELECT cc.id, cc.farm_id, ") +
                                 reports::kCycleNameSql + " AS cycle_name, " +
                                 reports::kCropNameSql +
                                 " AS crop_name, cc.area_planted, cc.area_unit, cc.yield_actual, "
                                 "cc.yield_unit FROM crop_cycles cc LEFT JOIN crop_types ct ON "
                                 "ct.id = cc.crop_type_id WHERE cc.id = $1";
  return sql;
}

// The sales that may belong to the cycle (named by it, or sold from its batches' stock), kept
// when the one attribution rule gives this cycle, so a sale is never counted by two cycles.
const std::string& revenue_sql() {
  static const std::string sql =
      "WITH candidates AS (SELECT id FROM sales WHERE crop_cycle_id = $1 UNION "
      "SELECT s.id FROM harvest_batches hb JOIN inventory i ON i.harvest_batch_id = hb.id "
      "JOIN sales s ON s.inventory_id = i.id WHERE hb.crop_cycle_id = $1) "
      "SELECT CASE WHEN " +
      reports::sale_direct_cycle_sql() +
      " IS NULL THEN 'traced' ELSE 'direct' END AS source, COUNT(*) AS sales, TOTAL(" +
      sale_amount_sql() +
      ") AS revenue FROM candidates JOIN sales ON sales.id = candidates.id WHERE " +
      reports::kCountedSaleSql + " AND " + reports::sale_cycle_sql() + " = $1 GROUP BY source";
  return sql;
}

// The movements list_cycle_stock_usage finds, by the stock item's category.
constexpr char kStockSql[] =
    "SELECT coalesce(nullif(lower(trim(i.category)), ''), 'uncategorized') AS category, "
    "TOTAL(m.total_cost) AS amount, SUM(m.total_cost IS NULL) AS uncosted "
    "FROM inventory_movements m JOIN inventory i ON i.id = m.inventory_id "
    "WHERE (m.reference_type = 'crop_cycle' AND m.reference_id = $1) "
    "OR (m.reference_type = 'crop_record' AND m.reference_id IN "
    "(SELECT id FROM crop_records WHERE crop_cycle_id = $1)) GROUP BY 1";

const std::string& expenses_sql() {
  static const std::string sql = "SELECT expenses.category AS category, TOTAL(" +
                                 reports::expense_amount_sql() +
                                 ") AS amount FROM expenses WHERE expenses.crop_cycle_id = $1 AND "
                                 "expenses.farm_id = $2 GROUP BY expenses.category";
  return sql;
}

json ratio(double value, const json& by) {
  if (!by.is_number() || by.get<double>() == 0) return nullptr;
  return units::settle(value / by.get<double>());
}

// The planted area in the farm's area unit; null without an area or when it does not convert.
json area_in(const ordered_json& cycle, const std::string& farm_unit) {
  if (!cycle["area_planted"].is_number()) return nullptr;
  const std::string unit =
      cycle["area_unit"].is_string() ? cycle["area_unit"].get<std::string>() : std::string();
  const auto target = units::find(farm_unit);
  const auto factor = units::factor(unit, farm_unit);
  if (!target || target->family != units::Family::kArea || !factor) return nullptr;
  return units::settle(cycle["area_planted"].get<double>() * *factor);
}

}  // namespace

ordered_json get_cycle_margin(DatabaseService& service, const std::string& cycle_id) {
  auto lease = service.readDatabase();
  bridge::Connection& db = *lease;
  bridge::Transaction transaction(db);
  const ordered_json cycle = api::first_or_null(db.select(cycle_sql(), json::array({cycle_id})));
  if (cycle.is_null()) throw std::runtime_error("Crop cycle not found");
  const std::string farm_id = cycle["farm_id"].get<std::string>();

  double direct = 0, traced = 0;
  long long sales = 0;
  for (const auto& row : db.select(revenue_sql(), json::array({cycle_id}))) {
    (row["source"] == "direct" ? direct : traced) += row["revenue"].get<double>();
    sales += row["sales"].get<long long>();
  }

  ordered_json by_category = ordered_json::array();
  double stock = 0, expenses = 0;
  long long uncosted = 0;
  for (const auto& row : db.select(kStockSql, json::array({cycle_id}))) {
    stock += row["amount"].get<double>();
    uncosted += row["uncosted"].get<long long>();
    by_category.push_back({{"category", row["category"]},
                           {"source", "stock"},
                           {"amount", units::settle(row["amount"].get<double>())}});
  }
  for (const auto& row : db.select(expenses_sql(), json::array({cycle_id, farm_id}))) {
    expenses += row["amount"].get<double>();
    by_category.push_back({{"category", row["category"]},
                           {"source", "expense"},
                           {"amount", units::settle(row["amount"].get<double>())}});
  }
  std::stable_sort(by_category.begin(), by_category.end(),
                   [](const ordered_json& a, const ordered_json& b) {
                     return a["amount"].get<double>() > b["amount"].get<double>();
                   });

  const json settings = figure_settings(service, db, farm_id);
  const std::string area_unit = farm_area_unit(settings);
  transaction.commit();

  const double revenue = units::settle(direct + traced);
  const double costs = units::settle(stock + expenses);
  const double margin = units::settle(revenue - costs);
  const json area = area_in(cycle, area_unit);
  const json yield = cycle["yield_actual"].is_number() ? json(cycle["yield_actual"]) : json();
  return {
      {"cycleId", cycle["id"]},
      {"cycleName", cycle["cycle_name"]},
      {"cropName", cycle["crop_name"]},
      {"farmId", farm_id},
      {"currency", farm_currency(settings)},
      {"revenue", revenue},
      {"revenueBySource", {{"direct", units::settle(direct)}, {"traced", units::settle(traced)}}},
      {"sales", sales},
      {"costs",
       {{"total", costs},
        {"stock", units::settle(stock)},
        {"expenses", units::settle(expenses)},
        {"uncosted", uncosted},
        {"byCategory", std::move(by_category)}}},
      {"margin", margin},
      {"area", area},
      {"areaUnit", area_unit},
      {"marginPerArea", ratio(margin, area)},
      {"yield", yield},
      {"yieldUnit", yield.is_null() ? json() : json(cycle["yield_unit"])},
      {"marginPerYieldUnit",
       yield.is_number() && yield.get<double>() > 0 ? ratio(margin, yield) : json()}};
}

}  // namespace data
