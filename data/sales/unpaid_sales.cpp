/*
 * Lists the sales of a farm that still have a balance and groups what is owed by how late it is.
 * One SQL statement selects the sales and computes amount, paid and late days; list_unpaid_sales
 * then rounds each balance, has ageing_bucket name its bucket and adds it to the totals.
 */
#include "data/sales/unpaid_sales.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "bridge/connection.h"
#include "data/checks.h"
#include "data/database_service.h"
#include "data/sales/sale_balance.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The order matters: ageing_bucket picks names by index, and the totals object takes its keys in
// this order.
constexpr std::array<const char*, 5> kBuckets{"not_due", "days_1_30", "days_31_60", "days_61_90",
                                              "over_90"};

// A cancelled sale is owed by nobody.
const std::string& unpaid_sql() {
  // IS NOT also keeps a sale whose status is NULL, which a plain <> would drop.
  static const std::string sql =
      "SELECT * FROM (SELECT sales.*, inventory.product_name, " + sale_amount_sql() +
      " AS amount, " + sale_paid_sql() +
      " AS paid, COALESCE(sales.due_date, sales.sale_date) AS due_day, "
      "CAST(julianday($2) - julianday(COALESCE(sales.due_date, sales.sale_date)) AS INTEGER) "
      "AS late_days FROM sales LEFT JOIN inventory ON sales.inventory_id = inventory.id "
      "WHERE sales.farm_id = $1 AND sales.status IS NOT 'cancelled') WHERE amount - paid >= $3 "
      "ORDER BY due_day, sale_date, "
      "created_at";
  return sql;
}

// Rounds to two decimals, halves away from zero: 10.126 becomes 1012.6, then 1013, then 10.13.
double rounded(double value) { return static_cast<double>(std::llround(value * 100)) / 100; }

}  // namespace

// Upper bounds are inclusive: 30 days is days_1_30 and 31 is days_31_60.
const char* ageing_bucket(long long days_overdue) {
  if (days_overdue <= 0) return kBuckets[0];
  if (days_overdue <= 30) return kBuckets[1];
  if (days_overdue <= 60) return kBuckets[2];
  if (days_overdue <= 90) return kBuckets[3];
  return kBuckets[4];
}

ordered_json list_unpaid_sales(DatabaseService& service, const std::string& farm_id,
                               const std::string& today) {
  if (today.empty() || !checks::is_calendar_date(today) || today.size() != 10) {
    throw std::invalid_argument("invalid value for today: expected a date (YYYY-MM-DD)");
  }
  auto lease = service.readDatabase();
  bridge::Connection& db = *lease;
  ordered_json rows = db.select(unpaid_sql(), json::array({farm_id, today, kMoneyTolerance}));
  ordered_json totals = ordered_json::object();
  // Every bucket starts at 0, so one without sales still appears in the totals.
  for (const char* bucket : kBuckets) totals[bucket] = 0.0;
  double total = 0;
  for (auto& row : rows) {
    const double balance = rounded(row["amount"].get<double>() - row["paid"].get<double>());
    // Late days are NULL when no usable date is stored and negative before the due day; both count
    // as 0.
    const long long days =
        row["late_days"].is_number() ? std::max(0LL, row["late_days"].get<long long>()) : 0;
    const char* bucket = ageing_bucket(days);
    // Must come before the erase, as due_day carries the sale date for sales without a due date.
    row["due_date"] = row["due_day"];
    row.erase("due_day");
    row.erase("late_days");
    row["balance"] = balance;
    row["days_overdue"] = days;
    row["bucket"] = bucket;
    totals[bucket] = rounded(totals[bucket].get<double>() + balance);
    total += balance;
  }
  totals["total"] = rounded(total);
  return {{"rows", std::move(rows)}, {"totals", std::move(totals)}};
}

}  // namespace data
