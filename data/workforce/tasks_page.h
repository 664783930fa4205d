// The tasks screen's list a page at a time: its search and filters applied on the host, with the
// figures of its statistics cards.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "data/list_page.h"

namespace data {

class DatabaseService;

struct TasksQuery {
  std::string farm_id;
  std::string search;            // as typed; matched without regard to case, not trimmed
  std::string status = "all";    // "all", a stored status, or "overdue"
  std::string priority = "all";  // "all" or a stored priority
  std::string today;             // the page's local date, YYYY-MM-DD: tasks due by then are overdue
  Page page;
};

// {rows, total, summary}: `rows` are getTasksByFarm's rows (same columns, same order) that pass
// the filters, `total` counts them all, and `summary` = {total, inProgress, completed, overdue}
// over every task of the farm, whatever the filters. Throws std::invalid_argument on a bad
// `today`.
nlohmann::ordered_json list_tasks_page(DatabaseService& service, const TasksQuery& query);

}  // namespace data
