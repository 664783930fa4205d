/*
 * Turns a sale date and its payment term into a due date, using calendar arithmetic on days.
 */
#include "data/sales/due_dates.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <utility>

namespace data {

int payment_term_days(const std::string& payment_terms) {
  constexpr std::array<std::pair<std::string_view, int>, 4> kTerms{
      {{"net_7", 7}, {"net_15", 15}, {"net_30", 30}, {"net_60", 60}}};
  for (const auto& [term, days] : kTerms) {
    if (payment_terms == term) return days;
  }
  return 0;
}

std::optional<std::string> due_date_for(const std::string& sale_date,
                                        const std::string& payment_terms) {
  using namespace std::chrono;
  int y = 0;
  unsigned m = 0;
  unsigned d = 0;
  char tail = 0;
  // The length check refuses "2024-1-5". The extra %c catches leftovers: "2024-01-5x" has ten
  // characters but converts four items, not three.
  if (sale_date.size() != 10 ||
      std::sscanf(sale_date.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3) {
    return std::nullopt;
  }
  const year_month_day day{year{y}, month{m}, std::chrono::day{d}};
  if (!day.ok()) return std::nullopt;
  // Counting in sys_days carries over month ends and leap days: 2024-01-31 with net_30 gives
  // 2024-03-01.
  const year_month_day due{sys_days{day} + days{payment_term_days(payment_terms)}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(due.year()),
                static_cast<unsigned>(due.month()), static_cast<unsigned>(due.day()));
  return std::string(text);
}

}  // namespace data
