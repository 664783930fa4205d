// The sales screen's list, a page at a time: the farm's sales as the full list gives them,
// narrowed by the screen's search and status filters, with the figures of its statistic cards.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "data/list_page.h"

namespace data {

class DatabaseService;

struct SalesQuery {
  std::string farm_id;
  // Found in the customer name, notes, product name or "inv-" and the id's first eight
  // characters, ignoring case; blank text finds every sale.
  std::string search;
  // A payment or delivery status to keep; none (or "all") keeps every status.
  std::optional<std::string> payment;
  std::optional<std::string> delivery;
  // The reader's day (YYYY-MM-DD): a sale due before it and not paid is overdue.
  std::string today;
  Page page;
};

// {rows, total, summary}: rows shaped and ordered as get_sales_by_farm's, `total` the number of
// sales the search and filters keep, and `summary` the cards' figures over ALL the farm's sales
// {total, collected, unpaid, overdue, count}, read in one transaction with the page; collected
// and unpaid follow the payments recorded (see sale_balance.h).
nlohmann::ordered_json list_sales_page(DatabaseService& service, const SalesQuery& query);

}  // namespace data
