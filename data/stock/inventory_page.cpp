/*
 * Reads one page of a farm's stock items together with figures and alerts for the whole farm. The
 * page and count queries share one filter text and the same first four parameters, so the rows and
 * the total agree on what is kept. All queries run in one transaction on a leased read connection
 * and so see the same data.
 */
#include "data/stock/inventory_page.h"

#include <array>
#include <string_view>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::array<std::string_view, 3> kSearched{"product_name", "supplier", "location"};

// $1 farm, $2 folded search, $3 folded category or NULL, $4 status or NULL.
const std::string kKept = contains_any(kSearched, 2) +
                          " AND ($3 IS NULL OR fold_text(COALESCE(category, '')) = $3)"
                          " AND ($4 IS NULL OR status = $4)";

// The full list's order: newest first, one instant's items in the farm index's order.
const std::string kPageSql = "SELECT * FROM inventory WHERE farm_id = $1 AND " + kKept +
                             " ORDER BY created_at DESC, rowid DESC LIMIT $5 OFFSET $6";

const std::string kCountSql =
    "SELECT COUNT(*) AS kept FROM inventory WHERE farm_id = $1 AND " + kKept;

// TOTAL gives 0.0 for a farm without items, where SUM would give NULL. A NULL category and an
// empty one count as one category.
constexpr char kFiguresSql[] =
    "SELECT COUNT(*) AS totalItems,"
    " TOTAL(CASE WHEN typeof(total_value) IN ('integer', 'real') THEN total_value END)"
    " AS totalValue,"
    " COUNT(*) FILTER (WHERE status IN ('low_stock', 'out_of_stock')) AS lowStock,"
    " COUNT(DISTINCT COALESCE(category, '')) AS categories"
    " FROM inventory WHERE farm_id = $1";

constexpr char kAlertsSql[] =
    "SELECT id, product_name, status, quantity, unit FROM inventory"
    " WHERE farm_id = $1 AND status IN ('low_stock', 'out_of_stock')"
    " ORDER BY created_at DESC, rowid DESC LIMIT 3";

// NULL switches the category condition off; other values are folded to compare with fold_text.
json folded_or_null(const std::string& value) {
  return value == "all" ? json(nullptr) : json(search_needle(value));
}

}  // namespace

ordered_json list_inventory_page(DatabaseService& service, const InventoryQuery& query) {
  // The order must match $1 to $4, and `narrowed` below reads these entries by index.
  const json kept =
      json::array({query.farm_id, search_needle(query.search), folded_or_null(query.category),
                   query.status == "all" ? json(nullptr) : json(query.status)});
  // Limit and offset become $5 and $6; `kept` stays at four values for the count query.
  json paged = kept;
  paged.push_back(query.page.limit);
  paged.push_back(query.page.offset);

  auto lease = service.readDatabase();
  bridge::Connection& db = *lease;
  bridge::Transaction transaction(db);
  ordered_json rows = db.select(kPageSql, paged);
  ordered_json summary = db.select(kFiguresSql, json::array({query.farm_id})).at(0);
  const bool narrowed =
      !kept[1].get<std::string>().empty() || !kept[2].is_null() || !kept[3].is_null();
  // With no filter active, the farm-wide totalItems is already the total, which saves a query.
  const ordered_json total =
      narrowed ? db.select(kCountSql, kept).at(0).at("kept") : summary.at("totalItems");
  summary["attention"] = summary.at("lowStock");
  summary["alerts"] = db.select(kAlertsSql, json::array({query.farm_id}));
  transaction.commit();
  return {{"rows", std::move(rows)}, {"total", total}, {"summary", std::move(summary)}};
}

}  // namespace data
