#include "data/livestock/livestock_page.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/dashboard/farm_summary.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The fields the search looks in; an unset one never matches.
constexpr std::array<std::string_view, 4> kSearched{"name", "breed", "tag_number",
                                                    "current_location"};

// $2 type, $3 health status, $4 folded search text.
const std::string& matches() {
  static const std::string condition =
      "($2 = 'all' OR type = $2) AND ($3 = 'all' OR health_status = $3) AND " +
      contains_any(kSearched, 4);
  return condition;
}

const std::string& rows_sql() {
  static const std::string sql = "SELECT * FROM livestocks WHERE farm_id = $1 AND " + matches() +
                                 " ORDER BY created_at DESC LIMIT $5 OFFSET $6";
  return sql;
}

// A next check-up counts as the cards count its days: the date's first ten characters read as a
// day (days past the month's end roll over, as the page's date parsing does), at most 7 days
// after $5, overdue ones included.
const std::string& figures_sql() {
  static const std::string sql =
      "SELECT count(CASE WHEN " + matches() +
      " THEN 1 END) AS listed, count(*) AS total, "
      "count(CASE WHEN health_status = 'healthy' THEN 1 END) AS healthy, "
      "count(CASE WHEN breeding_status = 'pregnant' THEN 1 END) AS pregnant, "
      "count(CASE WHEN next_checkup_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' "
      "AND julianday(substr(next_checkup_date, 1, 10)) <= julianday($5) + 7 THEN 1 END) "
      "AS needCheckup "
      "FROM livestocks WHERE farm_id = $1";
  return sql;
}

}  // namespace

ordered_json list_livestock_page(DatabaseService& service, const std::string& farm_id,
                                 const LivestockQuery& query, Page page) {
  check_day(query.today, "today");
  const std::string needle = search_needle(query.search);
  auto lease = service.readDatabase();
  bridge::Connection& db = *lease;
  // The page and its figures describe the same moment.
  bridge::Transaction transaction(db);
  ordered_json rows =
      db.select(rows_sql(),
                json::array({farm_id, query.type, query.health, needle, page.limit, page.offset}));
  ordered_json figures =
      db.select(figures_sql(),
                json::array({farm_id, query.type, query.health, needle, query.today}))
          .at(0);
  transaction.commit();
  ordered_json result;
  result["rows"] = std::move(rows);
  result["total"] = figures["listed"];
  figures.erase("listed");
  result["summary"] = std::move(figures);
  return result;
}

}  // namespace data
