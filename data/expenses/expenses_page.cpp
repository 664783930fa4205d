#include "data/expenses/expenses_page.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string_view>

#include "bridge/connection.h"
#include "bridge/errors.h"
#include "bridge/text_fold.h"
#include "bridge/transaction.h"
#include "data/dashboard/farm_summary.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// --- tag_contains(tags, needle): one tag, as the page reads tags, holds the needle ------------

// The code point starting at text[at] and its length in bytes; -1 for a byte that does not start
// valid UTF-8 (taken as one byte that is never white space).
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
  if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || at + length > text.size()) {
    return {static_cast<char32_t>(-1), 1};
  }
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {static_cast<char32_t>(-1), 1};
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  return {value, length};
}

// White space and line ends as the page's String.prototype.trim() removes them.
bool is_trimmed_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

std::string_view trimmed(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto [c, length] = code_point_at(text, begin);
    if (!is_trimmed_space(c)) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t last = end - 1;
    while (last > begin && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
    auto [c, length] = code_point_at(text, last);
    if (last + length != end || !is_trimmed_space(c)) break;
    end = last;
  }
  return text.substr(begin, end - begin);
}

// `needle` is already folded (search_needle); each tag is trimmed, then folded, as the page does.
bool any_tag_contains(std::string_view tags, std::string_view needle) {
  // Most tags are ASCII, folded letter by letter: a tag can hold the needle only if the whole
  // text does, which one search finds without splitting.
  const bool ascii = std::all_of(tags.begin(), tags.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii && bridge::fold_text(tags).find(needle) == std::string::npos) return false;
  for (std::size_t start = 0; start <= tags.size();) {
    std::size_t comma = tags.find(',', start);
    if (comma == std::string_view::npos) comma = tags.size();
    const std::string_view tag = trimmed(tags.substr(start, comma - start));
    if (!tag.empty() && bridge::fold_text(tag).find(needle) != std::string::npos) return true;
    start = comma + 1;
  }
  return false;
}

void tag_contains_function(sqlite3_context* context, int, sqlite3_value** arguments) {
  if (sqlite3_value_type(arguments[0]) == SQLITE_NULL ||
      sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
    sqlite3_result_int(context, 0);
    return;
  }
  const auto text = [](sqlite3_value* value) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return std::string_view(bytes ? bytes : "",
                            static_cast<std::size_t>(sqlite3_value_bytes(value)));
  };
  sqlite3_result_int(context, any_tag_contains(text(arguments[0]), text(arguments[1])) ? 1 : 0);
}

// Connections that have the function. SQLite drops a connection's functions when it closes and
// tells us through the destructor, so a handle reused by a later connection is registered anew.
std::mutex registered_mutex;
std::set<sqlite3*> registered;

void forget_connection(void* handle) {
  std::lock_guard lock(registered_mutex);
  registered.erase(static_cast<sqlite3*>(handle));
}

void add_tag_function(sqlite3* db) {
  {
    std::lock_guard lock(registered_mutex);
    if (!registered.insert(db).second) return;
  }
  const int rc = sqlite3_create_function_v2(
      db, "tag_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, db,
      tag_contains_function, nullptr, nullptr, forget_connection);
  // On failure SQLite has already called forget_connection.
  if (rc != SQLITE_OK) throw bridge::DatabaseError::from(db);
}

// --- the queries -----------------------------------------------------------------------------

// $1 farm, $2 search needle, $3 category, $4 status, $5 the period's date prefix ('' for all
// time), $6 the link kind ("all", "cycle", "animal", "type") and $7 what it names. `date >= $5`
// only narrows the index range: a date with the prefix is never below it.
const std::string& listed_condition() {
  static const std::string condition = [] {
    constexpr std::array<std::string_view, 2> kSearched{"description", "vendor"};
    return "farm_id = $1 AND date >= $5 AND substr(date, 1, length($5)) = $5 "
           "AND ($3 = 'all' OR category = $3) AND ($4 = 'all' OR status = $4) "
           "AND ($6 = 'all' OR ($6 = 'cycle' AND crop_cycle_id = $7) "
           "OR ($6 = 'animal' AND livestock_id = $7) OR ($6 = 'type' AND livestock_type = $7)) "
           "AND (" +
           contains_any(kSearched, 2) + " OR tag_contains(tags, $2))";
  }();
  return condition;
}

// Amounts as the page reads them: Number(amount) || 0.
constexpr char kAmount[] =
    "(CASE WHEN typeof(amount) IN ('integer', 'real') THEN amount ELSE 0 END)";

// Rows in the order of get_expenses_by_farm: its index walk gives equal dates newest row first.
const std::string& rows_sql() {
  static const std::string sql = "SELECT * FROM expenses WHERE " + listed_condition() +
                                 " ORDER BY date DESC, rowid DESC LIMIT $8 OFFSET $9";
  return sql;
}

// Per category of the listed: count and sums. Equal totals keep the order in which categories
// first appear in the list, i.e. by each one's newest row: latest date, then latest rowid.
const std::string& categories_sql() {
  static const std::string sql =
      std::string("WITH listed_categories AS (SELECT category, count(*) AS count, total(") +
      kAmount + ") AS amount, total(CASE WHEN status = 'paid' THEN " + kAmount +
      " END) AS paid, total(CASE WHEN status = 'pending' THEN " + kAmount +
      " END) AS pending, max(date) AS newest FROM expenses WHERE " + listed_condition() +
      " GROUP BY category) SELECT category, count, amount, paid, pending, (SELECT max(rowid) "
      "FROM expenses WHERE " +
      listed_condition() +
      " AND date = listed_categories.newest AND category = listed_categories.category) AS "
      "newest_row FROM listed_categories ORDER BY amount DESC, newest DESC, newest_row DESC";
  return sql;
}

const std::string& count_sql() {
  static const std::string sql =
      "SELECT count(*) AS count FROM expenses WHERE " + listed_condition();
  return sql;
}

// Over every expense of the farm: $2 this month, $3 the month before (never after it).
const std::string& months_sql() {
  static const std::string sql =
      std::string("SELECT total(CASE WHEN substr(date, 1, 7) = $2 THEN ") + kAmount +
      " END) AS thisMonth, total(CASE WHEN substr(date, 1, 7) = $3 THEN " + kAmount +
      " END) AS lastMonth FROM expenses WHERE farm_id = $1 AND date >= $3";
  return sql;
}

std::string month_before(const std::string& today) {
  int year = std::stoi(today.substr(0, 4));
  int month = std::stoi(today.substr(5, 2)) - 1;
  if (month == 0) {
    month = 12;
    year -= 1;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d", year, month);
  return text;
}

std::string period_prefix(const ExpenseQuery& query, const std::string& last_month) {
  if (query.period == "all") return "";
  if (query.period == "this_month") return query.today.substr(0, 7);
  if (query.period == "last_month") return last_month;
  if (query.period == "this_year") return query.today.substr(0, 4);
  throw std::invalid_argument(
      "invalid argument period: expected all, this_month, last_month or this_year");
}

}  // namespace

ordered_json list_expenses_page(DatabaseService& service, const ExpenseQuery& query,
                                const Page& page) {
  check_day(query.today, "today");
  const std::string this_month = query.today.substr(0, 7);
  const std::string last_month = month_before(query.today);
  const auto colon = query.link.find(':');
  const std::string link_kind = query.link == "all" ? "all" : query.link.substr(0, colon);
  if (link_kind != "all" &&
      (colon == std::string::npos ||
       (link_kind != "cycle" && link_kind != "animal" && link_kind != "type"))) {
    throw std::invalid_argument(
        "invalid argument link: expected all, cycle:<id>, animal:<id> or type:<animal type>");
  }
  const json listed =
      json::array({query.farm_id, search_needle(query.search), query.category, query.status,
                   period_prefix(query, last_month), link_kind,
                   link_kind == "all" ? std::string() : query.link.substr(colon + 1)});
  json paged = listed;
  paged.push_back(page.limit);
  paged.push_back(page.offset);

  auto lease = service.readDatabase();
  bridge::Connection& db = *lease;
  add_tag_function(db.handle());
  // One transaction: the page, its count and its figures describe the same list.
  bridge::Transaction transaction(db);
  ordered_json rows = db.select(rows_sql(), paged);
  if (!query.with_summary) {
    const ordered_json count = db.select(count_sql(), listed).at(0)["count"];
    transaction.commit();
    return {{"rows", std::move(rows)}, {"total", count}, {"summary", nullptr}};
  }
  const ordered_json categories = db.select(categories_sql(), listed);
  ordered_json months =
      db.select(months_sql(), json::array({query.farm_id, this_month, last_month})).at(0);
  transaction.commit();

  std::int64_t count = 0;
  double total = 0, paid = 0, pending = 0;
  ordered_json lines = ordered_json::array();
  for (const auto& category : categories) {
    count += category["count"].get<std::int64_t>();
    total += category["amount"].get<double>();
    paid += category["paid"].get<double>();
    pending += category["pending"].get<double>();
    lines.push_back({{"category", category["category"]}, {"total", category["amount"]}});
  }
  ordered_json summary = {{"total", total},
                          {"paid", paid},
                          {"pending", pending},
                          {"thisMonth", months["thisMonth"]},
                          {"lastMonth", months["lastMonth"]},
                          {"categories", std::move(lines)}};
  return {{"rows", std::move(rows)}, {"total", count}, {"summary", std::move(summary)}};
}

}  // namespace data
