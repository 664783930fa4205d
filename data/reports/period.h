// The period a report covers: two calendar days, both inclusive.
#pragma once

#include <string>
#include <vector>

namespace data::reports {

struct Period {
  std::string from;  // "YYYY-MM-DD"
  std::string to;
  // `to` and "~", which sorts after any time part: every stored date of the period compares below
  // it, so a date with a time on the last day still counts and an index range serves the read.
  std::string end;
};

inline constexpr char kPeriodOrder[] = "The start date must be on or before the end date.";

// Throws std::invalid_argument with check_day's text for a day that is malformed or not in the
// calendar, and kPeriodOrder when `from` is after `to`.
Period read_period(const std::string& from, const std::string& to);

// Every month "YYYY-MM" the period touches, oldest first.
std::vector<std::string> months_of(const Period& period);

}  // namespace data::reports
