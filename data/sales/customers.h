// A farm's customers: who it sells to, chosen or created when a sale is recorded. Sales keep their
// own copy of the name; the link lets a customer's sales, payments and balance be read together.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace bridge {
class Connection;
}

namespace data {

class DatabaseService;

// The farm's customers by name, each with sale_count, invoiced, paid and balance; `search` keeps
// those whose name or contact holds it, ignoring case.
nlohmann::ordered_json list_customers(DatabaseService& service, const std::string& farm_id,
                                      const std::optional<std::string>& search);

// Creates the customer (no id) or updates it (its id, of this farm); returns the stored row.
// The name is required and trimmed; unknown fields are refused.
nlohmann::ordered_json save_customer(DatabaseService& service, const std::string& farm_id,
                                     const nlohmann::json& customer);

// {customer, sales, totals}: every sale linked to the customer, oldest first, each with amount,
// paid and balance, and totals {invoiced, paid, balance}. Throws "Customer not found".
nlohmann::ordered_json get_customer_statement(DatabaseService& service,
                                              const std::string& customer_id);

// The customer a new sale belongs to: `customer_id` when given (it must be of the farm), else the
// farm's customer with this trimmed name and contact, made when there is none. Null for a sale
// without a name. Call inside the sale's transaction.
nlohmann::json customer_for_sale(bridge::Connection& db, const std::string& farm_id,
                                 const std::optional<std::string>& customer_id,
                                 const std::string& name, const std::optional<std::string>& contact,
                                 const std::optional<std::string>& address, const std::string& now);

}  // namespace data
