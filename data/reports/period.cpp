/*
 * Checks the two days of a period, turns them into bounds that compare as text, and lists the
 * months they span.
 */
#include "data/reports/period.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "data/dashboard/farm_summary.h"

namespace data::reports {
namespace {

void check_calendar_day(const std::string& text, const char* name) {
  check_day(text, name);
  const std::chrono::year_month_day day{std::chrono::year{std::stoi(text.substr(0, 4))},
                                        std::chrono::month{unsigned(std::stoi(text.substr(5, 2)))},
                                        std::chrono::day{unsigned(std::stoi(text.substr(8, 2)))}};
  // check_day's pattern lets 2025-02-30 through; the calendar does not.
  if (!day.ok()) {
    throw std::invalid_argument(std::string("invalid argument ") + name +
                                ": expected a date (YYYY-MM-DD)");
  }
}

}  // namespace

Period read_period(const std::string& from, const std::string& to) {
  check_calendar_day(from, "from");
  check_calendar_day(to, "to");
  // Text order equals date order here, because both days have the same fixed-width form.
  if (from > to) throw std::invalid_argument(kPeriodOrder);
  return {from, to, to + "~"};
}

std::vector<std::string> months_of(const Period& period) {
  std::vector<std::string> months;
  int year = std::stoi(period.from.substr(0, 4));
  int month = std::stoi(period.from.substr(5, 2));
  const std::string last = period.to.substr(0, 7);
  for (;;) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", year, month);
    months.emplace_back(text);
    // Tested after adding, so a period within one month still lists that month. Zero padding makes
    // text order follow the calendar: 2024-11-20 to 2025-01-05 gives 2024-11, 2024-12 and 2025-01.
    if (months.back() >= last) break;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  return months;
}

}  // namespace data::reports
