// The expenses screen's list, read a page at a time with its search, filters and figures worked
// out on the host exactly as the screen would from the whole list.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "data/list_page.h"

namespace data {

class DatabaseService;

struct ExpenseQuery {
  std::string farm_id;
  // Found, ignoring case, in the description, the vendor or one trimmed comma-separated tag.
  std::string search;
  std::string category = "all";  // "all" or the exact category
  std::string status = "all";    // "all" or the exact status
  std::string period = "all";    // "all", "this_month", "last_month" or "this_year"
  // "all", or what the expense is linked to: "cycle:<id>", "animal:<id>" or "type:<type>".
  std::string link = "all";
  std::string today;  // the page's calendar day, "YYYY-MM-DD": what "this month" is
  // False for a later page of a list already shown: its figures are not worked out again.
  bool with_summary = true;
};

// {rows, total, summary} for the listed expenses: rows as get_expenses_by_farm gives them (date
// newest first; equal dates in the order that read gives them), `total` the listed count, and
// summary {total, paid, pending} (sums of the listed amounts, all / "paid" / "pending"),
// {thisMonth, lastMonth} (sums over every expense of the farm in today's month and the one
// before) and categories [{category, total}] over the listed, largest first (equal totals in the
// order the categories first appear in the list); null without `with_summary`. Amounts that are
// not numbers count as 0.
// Throws std::invalid_argument for an unknown period or a malformed day.
nlohmann::ordered_json list_expenses_page(DatabaseService& service, const ExpenseQuery& query,
                                          const Page& page);

}  // namespace data
