#include "data/workforce/tasks_page.h"

#include <array>
#include <string_view>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/dashboard/farm_summary.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Parameters: $1 farm, $2 folded search, $3 status, $4 priority, $5 today.
//
// Overdue as the page judges it: not completed, and the first ten characters of the due date are
// a real calendar day that has begun. The page reads years below 100 as 19xx and so never as a
// valid day; julianday() turns an impossible day such as 04-31 into another one.
constexpr char kOverdue[] =
    "(status IS NOT 'completed' AND substr(due_date, 1, 10) <= $5"
    " AND substr(due_date, 1, 10) >= '0100-01-01'"
    " AND substr(due_date, 1, 10) GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'"
    " AND date(julianday(substr(due_date, 1, 10))) = substr(due_date, 1, 10))";

std::string listed_condition() {
  static constexpr std::array<std::string_view, 3> kSearched{"title", "description", "assigned_to"};
  return contains_any(kSearched, 2) + " AND ($3 = 'all' OR (CASE WHEN " + kOverdue +
         " THEN 'overdue' ELSE status END) = $3)"
         " AND ($4 = 'all' OR priority = $4)";
}

// getTasksByFarm's order; equal due dates keep the order of the farm's due-date index (rowid),
// so pages never overlap or skip.
const std::string& rows_sql() {
  static const std::string sql = "SELECT * FROM tasks WHERE farm_id = $1 AND " +
                                 listed_condition() +
                                 " ORDER BY due_date ASC, rowid ASC LIMIT $6 OFFSET $7";
  return sql;
}

// One pass over the farm's tasks for the cards and the listed count.
const std::string& figures_sql() {
  static const std::string sql =
      std::string(
          "SELECT count(*) AS total,"
          " count(*) FILTER (WHERE status = 'in_progress') AS inProgress,"
          " count(*) FILTER (WHERE status = 'completed') AS completed,"
          " count(*) FILTER (WHERE ") +
      kOverdue + ") AS overdue, count(*) FILTER (WHERE " + listed_condition() +
      ") AS listed FROM tasks WHERE farm_id = $1";
  return sql;
}

}  // namespace

ordered_json list_tasks_page(DatabaseService& service, const TasksQuery& query) {
  check_day(query.today, "today");
  const json filters = json::array(
      {query.farm_id, search_needle(query.search), query.status, query.priority, query.today});
  json page_values = filters;
  page_values.push_back(query.page.limit);
  page_values.push_back(query.page.offset);

  auto lease = service.readDatabase();
  bridge::Connection& db = *lease;
  // The page and its figures describe the same moment.
  bridge::Transaction transaction(db);
  ordered_json figures = db.select(figures_sql(), filters).at(0);
  ordered_json rows = db.select(rows_sql(), page_values);
  transaction.commit();

  const ordered_json listed = figures["listed"];
  figures.erase("listed");
  return ordered_json{{"rows", std::move(rows)}, {"total", listed}, {"summary", figures}};
}

}  // namespace data
