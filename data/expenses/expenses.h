// Expenses: the farm's cost book. Amounts are in the farm's currency; the receipt flag is 1/0.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace bridge {
class Connection;
}

namespace data {

class DatabaseService;

// The farm's expenses by date, newest first.
nlohmann::ordered_json get_expenses_by_farm(DatabaseService& service, const std::string& farm_id);

// Inserts `expense` (description, category, amount and date required; vendor, payment method and
// tags empty text when absent or empty; status "paid" when not given; receipt 1 when set, else 0)
// and returns the stored row. Throws std::invalid_argument for a field that is not a column or a
// value of the wrong kind.
nlohmann::ordered_json create_expense(DatabaseService& service, const std::string& farm_id,
                                      const nlohmann::json& expense);

// As create_expense, on the caller's connection (inside its transaction when the expense is
// written with other rows) with the id and instant it gives. The links (crop_cycle_id,
// livestock_id, livestock_type) are checked as settle_expense_links checks them.
nlohmann::ordered_json insert_expense(bridge::Connection& db, const std::string& farm_id,
                                      const std::string& id, const nlohmann::json& expense,
                                      const std::string& now);

// Partial update of the fields present in `changes` (column names of expenses), moving updated_at;
// a receipt entry is written as 1 when set and 0 otherwise. Throws on a field that is not a
// column; runs nothing when no field is left.
void update_expense(DatabaseService& service, const std::string& expense_id,
                    const nlohmann::json& changes);

// Returns the id of its "Recently deleted" entry.
std::string delete_expense(DatabaseService& service, const std::string& expense_id);

}  // namespace data
