// What a farm is owed: every sale with a balance left, by how long it is past its due date.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// {rows, totals}. Each row is the sale (with product_name) plus amount, paid, balance, due_date
// (the sale date when none is stored), days_overdue (0 when not yet due) and bucket: "not_due",
// "days_1_30", "days_31_60", "days_61_90" or "over_90", counted from `today` (YYYY-MM-DD). Rows
// oldest due date first. `totals` sums the balances per bucket and in all ("total").
nlohmann::ordered_json list_unpaid_sales(DatabaseService& service, const std::string& farm_id,
                                         const std::string& today);

// The bucket of a sale `days_overdue` days past its due date.
const char* ageing_bucket(long long days_overdue);

}  // namespace data
