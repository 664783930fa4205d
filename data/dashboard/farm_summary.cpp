/*
 * Builds the dashboard summary of a farm and holds the helpers for dates, settings and areas that
 * the farm details figures share. get_farm_summary validates the month, then runs the counts, the
 * task list, the settings and the area inside one read transaction. Months travel as "YYYY-MM"
 * text and are compared as text in SQL, so the checks must run before a value reaches a query.
 */
#include "data/dashboard/farm_summary.h"

#include <ctime>
#include <regex>
#include <stdexcept>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/api_support.h"
#include "data/database_service.h"
#include "data/farms/settings.h"
#include "data/units/units.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Active cycles are the ones the crop list shows (it joins the crop type) that are neither
// harvested nor failed.
constexpr char kActiveCycles[] =
    "FROM crop_cycles cc JOIN crop_types ct ON cc.crop_type_id = ct.id "
    "WHERE cc.farm_id = $1 AND cc.status IS NOT 'harvested' AND cc.status IS NOT 'failed'";

const std::string kCountsSql =
    "SELECT "
    "(SELECT COUNT(*) FROM workers WHERE farm_id = $1 AND status = 'active') AS workers, "
    "(SELECT COUNT(*) FROM tasks WHERE farm_id = $1 AND status IS NOT 'completed') "
    "AS pendingTasks, "
    "(SELECT COUNT(*) FROM inventory WHERE farm_id = $1) AS inventoryItems, "
    "(SELECT TOTAL(amount) FROM expenses WHERE farm_id = $1 AND " +
    in_month_sql("date", "$2") +
    ") "
    "AS monthlyExpenses, "
    "(SELECT COUNT(*) " +
    std::string(kActiveCycles) +
    ") AS activeCrops, "
    "(SELECT COUNT(*) FROM livestocks WHERE farm_id = $1) AS livestock, "
    "(SELECT COUNT(*) FROM equipment WHERE farm_id = $1) AS equipment";

// The task list's order (NULL due dates sort first); rowid keeps equal dates in stored order.
constexpr char kRecentTasksSql[] =
    "SELECT * FROM tasks WHERE farm_id = $1 AND status IS NOT 'completed' "
    "ORDER BY due_date ASC, rowid ASC LIMIT 5";

// The extra condition can be appended because kActiveCycles ends inside its WHERE clause. Cycles
// without a planted area drop out here but still count in activeCrops, so the two numbers may
// differ.
const std::string kAreaByUnitSql =
    "SELECT cc.area_unit AS unit, TOTAL(cc.area_planted) AS area, COUNT(*) AS cycles " +
    std::string(kActiveCycles) +
    " AND cc.area_planted > 0 GROUP BY cc.area_unit ORDER BY cycles DESC, area DESC, unit ASC";

// The buffer fits the formats used here: a full day takes 10 characters plus the terminator. With
// a longer result strftime returns 0 and leaves the text unspecified, so a longer format needs a
// larger buffer.
std::string local_format(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[16];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

}  // namespace

// For '2024-05' the range runs from '2024-05' to below '2024-06'. For '2024-09' the end is
// '2024-0:', as ':' follows '9', and for '2024-12' it is '2024-13'; neither is a real month, but
// both sort correctly as text. Both arguments are pasted in as SQL, so pass a column name or
// placeholder and bind the value itself.
std::string in_month_sql(std::string_view column, std::string_view month) {
  const std::string c(column), m(month);
  return c + " >= " + m + " AND " + c + " < substr(" + m + ", 1, 6) || char(unicode(substr(" + m +
         ", 7, 1)) + 1) AND substr(" + c + ", 1, 7) = " + m;
}

std::string local_today() { return local_format("%Y-%m-%d"); }
std::string local_month() { return local_format("%Y-%m"); }

void check_day(const std::string& value, const char* name) {
  // The whole text must match, so "2024-05-17T08:00" and "2024-5-7" are refused. The pattern is
  // compiled once, on the first call.
  static const std::regex day(R"(\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01]))");
  if (!std::regex_match(value, day)) {
    throw std::invalid_argument(std::string("invalid argument ") + name +
                                ": expected a date (YYYY-MM-DD)");
  }
}

void check_month(const std::string& value, const char* name) {
  static const std::regex month(R"(\d{4}-(0[1-9]|1[0-2]))");
  if (!std::regex_match(value, month)) {
    throw std::invalid_argument(std::string("invalid argument ") + name +
                                ": expected a month (YYYY-MM)");
  }
}

ordered_json active_area_by_unit(bridge::Connection& db, const std::string& farm_id,
                                 const std::string& area_unit) {
  const ordered_json rows = db.select(kAreaByUnitSql, json::array({farm_id}));
  if (rows.empty()) return nullptr;
  double total = 0;
  long long cycles = 0;
  ordered_json others = ordered_json::array();
  for (const auto& row : rows) {
    const std::string unit = row["unit"].is_string() ? row["unit"].get<std::string>() : "";
    const auto factor = units::factor(unit, area_unit);
    // The order of the two tests matters: the result of find is dereferenced only once a factor
    // exists. If area_unit is itself no area unit, every row lands in "others" and the total stays
    // 0.
    if (!factor || units::find(area_unit)->family != units::Family::kArea) {
      others.push_back(row);
      continue;
    }
    // Rows of 2 at factor 1 with three cycles and 4 at factor 0.5 with one cycle give area 4 and
    // cycles 4.
    total += row["area"].get<double>() * *factor;
    cycles += row["cycles"].get<long long>();
  }
  return {{"unit", area_unit},
          {"area", units::settle(total)},
          {"cycles", cycles},
          {"others", std::move(others)}};
}

json figure_settings(DatabaseService& service, bridge::Connection& db, const std::string& farm_id) {
  json settings = api::first_or_null(db.select(
      "SELECT currency, area_unit, measurement_unit FROM farm_settings WHERE farm_id = $1",
      json::array({farm_id})));
  // Created on the writer only when missing, so the figures never wait behind a write otherwise.
  if (settings.is_null()) settings = get_or_create_farm_settings(service, farm_id);
  return settings;
}

json farm_currency(const json& settings) {
  // A missing key and a stored null both end up as null here, and so as the default; settings must
  // be a JSON object, or value() throws.
  const json currency = settings.value("currency", json(nullptr));
  return currency.is_string() && !currency.get_ref<const std::string&>().empty() ? currency
                                                                                 : json("GHS");
}

ordered_json get_farm_summary(DatabaseService& service, const std::string& farm_id,
                              const std::string& month) {
  check_month(month, "month");
  auto lease = service.readDatabase();
  bridge::Connection& db = *lease;
  // One snapshot, so every figure describes the same moment.
  bridge::Transaction transaction(db);
  ordered_json summary = db.select(kCountsSql, json::array({farm_id, month})).at(0);
  summary["recentTasks"] = db.select(kRecentTasksSql, json::array({farm_id}));
  // Read after the counts but in the same transaction; defaults created at this point reach the
  // summary through the return value, not through the snapshot.
  const json settings = figure_settings(service, db, farm_id);
  summary["currency"] = farm_currency(settings);
  summary["activeArea"] = active_area_by_unit(db, farm_id, farm_area_unit(settings));
  transaction.commit();
  return summary;
}

}  // namespace data
