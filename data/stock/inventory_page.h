// The inventory screen's cards, a page at a time: the farm's items as the full list gives them,
// narrowed by the screen's search and filters, with the figures and stock alerts above them.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "data/list_page.h"

namespace data {

class DatabaseService;

struct InventoryQuery {
  std::string farm_id;
  // Found, ignoring case and untrimmed, in the product name, supplier or location; empty text
  // finds every item.
  std::string search;
  std::string category = "all";  // "all" or a category, compared ignoring case
  std::string status = "all";    // "all" or the exact stored status
  Page page;
};

// {rows, total, summary}: rows as get_inventory_by_farm gives them (newest first, items of one
// instant in the farm index's order), `total` the number the search and filters keep, and
// `summary` over EVERY item of the farm, whatever is kept: {totalItems, totalValue, lowStock,
// categories, attention, alerts}. `totalValue` sums total_value where it is a number, `lowStock`
// = `attention` counts "low_stock" and "out_of_stock" items, `categories` the distinct categories
// (no category is one), and `alerts` holds the first three of those items in list order
// ({id, product_name, status, quantity, unit}). Page and figures are one snapshot.
nlohmann::ordered_json list_inventory_page(DatabaseService& service, const InventoryQuery& query);

}  // namespace data
