/*
 * Computes the figures and charts of one farm as a single JSON object, mostly by one SQL query per
 * panel. get_farm_details_figures checks the day, opens a read transaction, loads the settings and
 * then fills the panels in turn; currency and area unit come from those settings. Crop area and
 * milk need work after their queries, done by crop_area and milk. Queries that depend on the date
 * take the farm as $1 and the day as $2.
 */
#include "data/dashboard/farm_figures.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/dashboard/farm_summary.h"
#include "data/database_service.h"
#include "data/farms/settings.h"
#include "data/units/units.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A sale's amount; rows written before final amounts existed fall back to the total value.
constexpr std::string_view kSaleAmount = "COALESCE(final_amount, total_value)";

// IS NOT keeps rows whose status is NULL, which a plain <> would drop, so a sale without a status
// still counts as revenue. TOTAL gives 0.0 instead of NULL for a farm without sales. The month
// checks compare the first seven characters, such as "2024-05".
const std::string kCountsSql =
    "SELECT "
    "(SELECT TOTAL(" +
    std::string(kSaleAmount) +
    ") FROM sales WHERE farm_id = $1 "
    "AND status IS NOT 'cancelled') AS totalRevenue, "
    "(SELECT COUNT(*) FROM tasks WHERE farm_id = $1 AND status IS NOT 'completed') "
    "AS activeTasks, "
    "(SELECT COUNT(*) FROM inventory WHERE farm_id = $1) AS inventoryItems, "
    "(SELECT COUNT(*) FROM workers WHERE farm_id = $1 AND status = 'active') AS workers, "
    "(SELECT COUNT(*) FROM inventory WHERE farm_id = $1 AND substr(created_at, 1, 7) = "
    "substr($2, 1, 7)) AS inventoryAddedThisMonth, "
    "(SELECT COUNT(*) FROM workers WHERE farm_id = $1 AND status = 'active' "
    "AND substr(join_date, 1, 7) = substr($2, 1, 7)) AS workersJoinedThisMonth";

// The step to the start of the month must precede the one back: from 2024-07-31, five months back
// is February 31, which SQLite turns into March 2, while from 2024-07-01 it is February. Counting
// n from 0 to 5 gives six rows, also for months without records. The string is built during static
// initialization with in_month_sql from another source file, which works because that function
// uses nothing but its arguments.
const std::string kMonthlySql =
    "WITH RECURSIVE months(month, n) AS ("
    "SELECT strftime('%Y-%m', $2, 'start of month', '-5 months'), 0 "
    "UNION ALL SELECT strftime('%Y-%m', month || '-01', '+1 month'), n + 1 FROM months "
    "WHERE n < 5) "
    "SELECT month, revenue, expenses, revenue - expenses AS profit FROM ("
    "SELECT month, "
    "(SELECT TOTAL(" +
    std::string(kSaleAmount) +
    ") FROM sales WHERE farm_id = $1 AND status IS NOT 'cancelled' AND " +
    in_month_sql("sale_date", "month") +
    ") AS revenue, "
    "(SELECT TOTAL(amount) FROM expenses WHERE farm_id = $1 AND " +
    in_month_sql("date", "month") + ") AS expenses FROM months) ORDER BY month";

// Calendar weeks from Monday; the last one holds today.
constexpr char kWeeklyTasksSql[] =
    "WITH RECURSIVE weeks(weekStart, n) AS ("
    "SELECT date($2, 'weekday 0', '-6 days', '-35 days'), 0 "
    "UNION ALL SELECT date(weekStart, '+7 days'), n + 1 FROM weeks WHERE n < 5) "
    "SELECT w.weekStart AS weekStart, "
    "COALESCE(SUM(t.status = 'completed'), 0) AS completed, "
    "COALESCE(SUM(t.id IS NOT NULL AND t.status IS NOT 'completed'), 0) AS pending "
    "FROM weeks w LEFT JOIN tasks t ON t.farm_id = $1 AND date(t.due_date) >= w.weekStart "
    "AND date(t.due_date) < date(w.weekStart, '+7 days') "
    "GROUP BY w.weekStart ORDER BY w.weekStart";

// The conditions match those of active_area_by_unit, so slices and total describe the same cycles.
// A crop planted in two units comes back as two rows, which crop_area merges.
constexpr char kCropAreaSql[] =
    "SELECT ct.name AS name, cc.area_unit AS unit, TOTAL(cc.area_planted) AS area "
    "FROM crop_cycles cc JOIN crop_types ct ON cc.crop_type_id = ct.id "
    "WHERE cc.farm_id = $1 AND cc.status IS NOT 'harvested' AND cc.status IS NOT 'failed' "
    "AND cc.area_planted > 0 GROUP BY ct.name, cc.area_unit";

// NULL and empty types both become 'Unknown' before grouping, so they share one row; GROUP BY 1
// groups by that result, not by the stored column. The name settles equal counts, which keeps the
// order stable between calls.
constexpr char kLivestockByTypeSql[] =
    "SELECT COALESCE(NULLIF(type, ''), 'Unknown') AS name, COUNT(*) AS value FROM livestocks "
    "WHERE farm_id = $1 GROUP BY 1 ORDER BY value DESC, name ASC";

constexpr char kLivestockByHealthSql[] =
    "SELECT COALESCE(NULLIF(health_status, ''), 'unknown') AS name, COUNT(*) AS value "
    "FROM livestocks WHERE farm_id = $1 GROUP BY 1 ORDER BY value DESC, name ASC";

// Requiring an average above 0 keeps animals without a figure from adding an empty slice, and
// lower() accepts "Milk" as well as "milk".
constexpr char kMilkByTypeSql[] =
    "SELECT COALESCE(NULLIF(type, ''), 'Unknown') AS name, TOTAL(production_daily_average) "
    "AS value FROM livestocks WHERE farm_id = $1 AND lower(production_type) = 'milk' "
    "AND production_daily_average > 0 GROUP BY 1 ORDER BY value DESC, name ASC";

// The filter on max_stock_level also keeps the division in ORDER BY from meeting a zero or NULL
// divisor.
constexpr char kInventoryLevelsSql[] =
    "SELECT product_name AS item, unit, quantity AS current, max_stock_level AS optimal "
    "FROM inventory WHERE farm_id = $1 AND max_stock_level > 0 "
    "ORDER BY quantity / max_stock_level ASC, product_name ASC LIMIT 8";

// The latest few of each kind of event, then the five latest of those.
constexpr char kRecentActivitySql[] =
    "SELECT kind, subject, at FROM ("
    "SELECT * FROM (SELECT 'sale' AS kind, customer_name AS subject, created_at AS at "
    "FROM sales WHERE farm_id = $1 ORDER BY created_at DESC LIMIT 5) "
    "UNION ALL SELECT * FROM (SELECT 'expense', description, created_at FROM expenses "
    "WHERE farm_id = $1 ORDER BY created_at DESC LIMIT 5) "
    "UNION ALL SELECT * FROM (SELECT 'task_created', title, created_at FROM tasks "
    "WHERE farm_id = $1 ORDER BY created_at DESC LIMIT 5) "
    "UNION ALL SELECT * FROM (SELECT 'task_completed', title, updated_at FROM tasks "
    "WHERE farm_id = $1 AND status = 'completed' ORDER BY updated_at DESC LIMIT 5) "
    "UNION ALL SELECT * FROM (SELECT 'crop_cycle', COALESCE(NULLIF(cc.cycle_name, ''), ct.name), "
    "cc.created_at FROM crop_cycles cc JOIN crop_types ct ON cc.crop_type_id = ct.id "
    "WHERE cc.farm_id = $1 ORDER BY cc.created_at DESC LIMIT 5) "
    "UNION ALL SELECT * FROM (SELECT 'animal', COALESCE(NULLIF(name, ''), NULLIF(tag_number, ''), "
    "type), created_at FROM livestocks WHERE farm_id = $1 ORDER BY created_at DESC LIMIT 5) "
    "UNION ALL SELECT * FROM (SELECT 'stock_' || m.movement_type, i.product_name, m.created_at "
    "FROM inventory_movements m JOIN inventory i ON m.inventory_id = i.id "
    "WHERE m.farm_id = $1 ORDER BY m.created_at DESC LIMIT 5) "
    "UNION ALL SELECT * FROM (SELECT 'worker', name, created_at FROM workers "
    "WHERE farm_id = $1 ORDER BY created_at DESC LIMIT 5) "
    "UNION ALL SELECT * FROM (SELECT 'equipment', name, created_at FROM equipment "
    "WHERE farm_id = $1 ORDER BY created_at DESC LIMIT 5)"
    ") ORDER BY at DESC, kind ASC LIMIT 5";

// Each crop's area in the farm's area unit, largest first; areas of no known unit stay out of
// the chart and are listed in "others" (as the total does).
ordered_json crop_area(bridge::Connection& db, const std::string& farm_id,
                       const std::string& area_unit) {
  ordered_json area = active_area_by_unit(db, farm_id, area_unit);
  if (area.is_null()) return nullptr;
  std::map<std::string, double> by_name;
  for (const auto& row : db.select(kCropAreaSql, json::array({farm_id}))) {
    const auto factor =
        units::factor(row["unit"].is_string() ? row["unit"].get<std::string>() : "", area_unit);
    // Nothing is lost by skipping here: active_area_by_unit puts rows without a factor into
    // "others", which is copied into the result below.
    if (!factor) continue;
    // Areas are converted before they are added: 3 at factor 1 and 4 at factor 0.5 make one slice
    // of 5.
    by_name[row["name"].get<std::string>()] += row["area"].get<double>() * *factor;
  }
  std::vector<std::pair<std::string, double>> slices(by_name.begin(), by_name.end());
  // The map delivers the names sorted, and the stable sort keeps that order among crops of equal
  // area.
  std::stable_sort(slices.begin(), slices.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  // Slices start as an array, so a farm whose areas are all in unknown units gets an empty list,
  // not null.
  ordered_json result = {{"unit", area["unit"]}, {"slices", ordered_json::array()}};
  for (const auto& [name, value] : slices) {
    result["slices"].push_back({{"name", name}, {"area", units::settle(value)}});
  }
  result["others"] = area["others"];
  return result;
}

// The total is summed from the same rows the chart shows, so the two agree; without milk animals
// it is 0 with an empty list.
ordered_json milk(bridge::Connection& db, const std::string& farm_id) {
  ordered_json by_type = db.select(kMilkByTypeSql, json::array({farm_id}));
  double total = 0;
  for (const auto& row : by_type) total += row["value"].get<double>();
  return {{"total", total}, {"byType", std::move(by_type)}};
}

}  // namespace

ordered_json get_farm_details_figures(DatabaseService& service, const std::string& farm_id,
                                      const std::string& today) {
  check_day(today, "today");
  const json farm = json::array({farm_id});
  auto lease = service.readDatabase();
  bridge::Connection& db = *lease;
  // One snapshot: every panel describes the same moment.
  bridge::Transaction transaction(db);
  // The returned settings are used directly. If they were only now created on the writer, this
  // transaction's snapshot may not show them, so don't read them again through db.
  const json settings = figure_settings(service, db, farm_id);
  ordered_json figures = {{"currency", farm_currency(settings)}};
  // The query consists of scalar subqueries, so it yields exactly one row even for a farm without
  // records, and at(0) finds it.
  figures.update(db.select(kCountsSql, json::array({farm_id, today})).at(0));
  figures["monthly"] = db.select(kMonthlySql, json::array({farm_id, today}));
  figures["cropArea"] = crop_area(db, farm_id, farm_area_unit(settings));
  // For Wednesday 2024-05-15 the query moves to Sunday 05-19, back six days to Monday 05-13 and 35
  // more to 04-08, the first of six weeks. Going to Sunday first matters, since a Sunday then
  // stays in the week it ends. The left join keeps weeks without tasks, and the test on t.id stops
  // their empty row from counting as pending.
  figures["weeklyTasks"] = db.select(kWeeklyTasksSql, json::array({farm_id, today}));
  figures["livestockByType"] = db.select(kLivestockByTypeSql, farm);
  figures["livestockByHealth"] = db.select(kLivestockByHealthSql, farm);
  figures["milk"] = milk(db, farm_id);
  figures["inventoryLevels"] = db.select(kInventoryLevelsSql, farm);
  // Five per kind are enough because at most five survive in the end; raising the outer limit
  // means raising the inner ones too. Each part is wrapped in its own SELECT because SQLite allows
  // no ORDER BY or LIMIT directly inside a UNION member. A task can appear twice, as created and
  // as completed.
  figures["recentActivity"] = db.select(kRecentActivitySql, farm);
  transaction.commit();
  return figures;
}

}  // namespace data
