#include "data/sales/sales_page.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/database_service.h"
#include "data/sales/sale_balance.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The stored invoice number, and the older "inv-" and id's start that links may still carry.
constexpr std::array<std::string_view, 5> kSearched{
    "sales.customer_name", "sales.notes", "inventory.product_name",
    "'inv-' || substr(sales.id, 1, 8)", "sales.invoice_number"};

// Every statement takes $1 farm, $2 search needle, $3 payment status or NULL, $4 delivery status
// or NULL, $5 today (then $6 limit, $7 offset for the page). "overdue" also keeps an unpaid sale
// past its due date.
constexpr std::string_view kStatusKept =
    "($3 IS NULL OR sales.payment_status = $3 OR ($3 = 'overdue' AND sales.payment_status IN "
    "('pending', 'partial') AND sales.due_date < $5)) AND ($4 IS NULL OR sales.delivery_status = "
    "$4)";
const std::string kKept = contains_any(kSearched, 2) + " AND " + std::string(kStatusKept);

constexpr std::string_view kFrom =
    " FROM sales LEFT JOIN inventory ON sales.inventory_id = inventory.id"
    " WHERE sales.farm_id = $1 AND ";

// Ties in created_at come in the farm index's order, as the full list has them.
const std::string kPageSql = "SELECT sales.*, inventory.product_name" + std::string(kFrom) + kKept +
                             " ORDER BY sales.created_at DESC, sales.rowid DESC LIMIT $6 OFFSET $7";

const std::string kCountSql = "SELECT COUNT(*) AS kept" + std::string(kFrom) + kKept;

// The cards count every sale of the farm; collected and unpaid sum payments (see sale_balance),
// overdue is the balance of sales past their due date. `kept` counts the sales the status filters
// keep, which is the list's length when there is no search.
const std::string kFiguresSql =
    "SELECT COUNT(*) AS count, TOTAL(amount) AS total, TOTAL(paid) AS collected, "
    "TOTAL(amount - paid) AS unpaid, TOTAL(CASE WHEN due_date < $5 AND amount - paid >= 0.005 "
    "THEN amount - paid END) AS overdue, COALESCE(SUM(kept), 0) AS kept FROM (SELECT " +
    sale_amount_sql() + " AS amount, " + sale_paid_sql() +
    " AS paid, sales.due_date AS due_date, CASE WHEN " + std::string(kStatusKept) +
    " THEN 1 ELSE 0 END AS kept FROM sales WHERE sales.farm_id = $1)";

// One UTF-8 code point from `text` at `at` (advanced past it), or -1 for a malformed byte.
std::int32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || at + extra > text.size()) return -1;
  std::int32_t point = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    const auto byte = static_cast<unsigned char>(text[at++]);
    if ((byte & 0xC0) != 0x80) return -1;
    point = (point << 6) | (byte & 0x3F);
  }
  return point;
}

// What the page's String.trim() removes: a search of these alone searches nothing.
bool is_page_space(std::int32_t point) {
  return (point >= 0x09 && point <= 0x0D) || point == 0x20 || point == 0xA0 || point == 0x1680 ||
         (point >= 0x2000 && point <= 0x200A) || point == 0x2028 || point == 0x2029 ||
         point == 0x202F || point == 0x205F || point == 0x3000 || point == 0xFEFF;
}

bool is_blank(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (!is_page_space(next_code_point(text, at))) return false;
  }
  return true;
}

json status_value(const std::optional<std::string>& status) {
  return status && *status != "all" ? json(*status) : json(nullptr);
}

}  // namespace

ordered_json list_sales_page(DatabaseService& service, const SalesQuery& query) {
  // The page matches the untrimmed text, as the screen does once the text is not blank.
  const bool searching = !is_blank(query.search);
  const json filter =
      json::array({query.farm_id, searching ? search_needle(query.search) : std::string(),
                   status_value(query.payment), status_value(query.delivery), query.today});
  json paged = filter;
  paged.push_back(query.page.limit);
  paged.push_back(query.page.offset);

  auto lease = service.readDatabase();
  bridge::Connection& db = *lease;
  bridge::Transaction transaction(db);
  ordered_json rows = db.select(kPageSql, paged);
  const ordered_json figures = db.select(kFiguresSql, filter).at(0);
  const ordered_json total =
      searching ? db.select(kCountSql, filter).at(0).at("kept") : figures.at("kept");
  transaction.commit();

  ordered_json summary = {{"total", figures.at("total")},
                          {"collected", figures.at("collected")},
                          {"unpaid", figures.at("unpaid")},
                          {"overdue", figures.at("overdue")},
                          {"count", figures.at("count")}};
  return {{"rows", std::move(rows)}, {"total", total}, {"summary", std::move(summary)}};
}

}  // namespace data
