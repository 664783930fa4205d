// One item's stock movements a page at a time: an item keeps every change of its quantity for
// years, so its page reads the newest few and the rest only as the user scrolls to them.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "data/list_page.h"

namespace data {

class DatabaseService;

// {rows, total, summary}: the movements as getInventoryMovements lists them (newest first, every
// column), `page.limit` of them from `page.offset`; `total` counts all of the item's movements
// and `summary` is {} (the page shows no figure over them beyond the count).
nlohmann::ordered_json list_inventory_movements_page(DatabaseService& service,
                                                     const std::string& inventory_id, Page page);

}  // namespace data
