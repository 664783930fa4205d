/*
 * Gives a sale its invoice number from a counter kept per farm and year. assign_invoice_number
 * works out the year and prefix, reads the last number, counts up past those already on the farm's
 * sales, then stores the number it reached. The read, the check and the write are separate
 * statements, so the caller's transaction has to hold them together.
 */
#include "schema/invoice_numbers.h"

#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "bridge/connection.h"

namespace schema {
namespace {

using nlohmann::json;

constexpr char kPrefixSql[] = "SELECT invoice_prefix FROM farm_invoicing WHERE farm_id = $1";
constexpr char kCounterSql[] =
    "SELECT last_number FROM invoice_counters WHERE farm_id = $1 AND year = $2";
constexpr char kSaveCounterSql[] =
    "INSERT INTO invoice_counters (farm_id, year, last_number) VALUES ($1, $2, $3) "
    "ON CONFLICT (farm_id, year) DO UPDATE SET last_number = excluded.last_number";
constexpr char kTakenSql[] =
    "SELECT 1 FROM sales WHERE farm_id = $1 AND invoice_number = $2 LIMIT 1";

// "2024-05-03" gives 2024; an empty date, "abcd" or "0000-01-01" falls through to today's UTC
// year.
int year_of(const std::string& sale_date) {
  int year = 0;
  if (sale_date.size() >= 4 && std::sscanf(sale_date.c_str(), "%4d", &year) == 1 && year > 0) {
    return year;
  }
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  return static_cast<int>(std::chrono::year_month_day(today).year());
}

std::string prefix_of(bridge::Connection& connection, const std::string& farm_id) {
  const auto rows = connection.select(kPrefixSql, json::array({farm_id}));
  if (rows.empty()) return kDefaultInvoicePrefix;
  const auto& prefix = rows.at(0).at("invoice_prefix");
  // A prefix cleared on purpose stays empty; one never set is the default.
  return prefix.is_string() ? prefix.get<std::string>() : kDefaultInvoicePrefix;
}

}  // namespace

std::string format_invoice_number(const std::string& prefix, int year, long long sequence) {
  char tail[48];
  // The 4 is a minimum width: 7 prints as 0007, 12345 in full.
  std::snprintf(tail, sizeof tail, "%d-%04lld", year, sequence);
  return prefix.empty() ? std::string(tail) : prefix + "-" + tail;
}

std::string assign_invoice_number(bridge::Connection& connection, const std::string& farm_id,
                                  const std::string& sale_date) {
  const int year = year_of(sale_date);
  const std::string prefix = prefix_of(connection, farm_id);
  const auto counter = connection.select(kCounterSql, json::array({farm_id, year}));
  long long sequence = counter.empty() ? 0 : counter.at(0).at("last_number").get<long long>();
  std::string number;
  // A number typed in by hand or brought by an import may sit ahead of the counter.
  do {
    // With last_number 4 and number 5 already on a sale, this tries 5, then 6; 6 is saved and the
    // next call starts at 7.
    number = format_invoice_number(prefix, year, ++sequence);
  } while (!connection.select(kTakenSql, json::array({farm_id, number})).empty());
  connection.execute(kSaveCounterSql, json::array({farm_id, year, sequence}));
  return number;
}

}  // namespace schema
