// The livestock register a page at a time, searched and filtered on the host as the screen
// filters, with the screen's four statistic cards beside it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "data/list_page.h"

namespace data {

class DatabaseService;

// "all" in `type` or `health` filters nothing; an empty search matches every animal.
struct LivestockQuery {
  std::string search;
  std::string type = "all";
  std::string health = "all";
  // The page's calendar day ("YYYY-MM-DD") the check-up count is taken from.
  std::string today;
};

// {rows, total, summary}: one page of the farm's matching animals (rows as
// get_livestock_by_farm gives them, newest first), how many match, and over all the farm's
// animals {total, healthy, pregnant, needCheckup}, where a check-up is needed when the next one
// is at most 7 days after `today`, overdue ones included. Throws std::invalid_argument when
// `today` is not a calendar day.
nlohmann::ordered_json list_livestock_page(DatabaseService& service, const std::string& farm_id,
                                           const LivestockQuery& query, Page page);

}  // namespace data
