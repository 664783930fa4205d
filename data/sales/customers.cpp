/*
 * Lists and saves a farm's customers, builds one customer's statement and finds the customer a new
 * sale belongs to. Listing and statements read through readDatabase, while saving takes the lease
 * from getDatabase and commits once the stored row is read back. customer_for_sale opens no lease
 * or transaction: it works on the caller's connection, so a customer it adds belongs to the sale's
 * own transaction. The list and the statement build their money columns from the same amount and
 * paid expressions, and both leave cancelled sales out of the totals.
 */
#include "data/sales/customers.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "core/random.h"
#include "data/api_support.h"
#include "data/checks.h"
#include "data/database_service.h"
#include "data/list_page.h"
#include "data/sales/sale_balance.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::array<std::string_view, 6> kFields{"id",      "name",       "contact",
                                                  "address", "tax_number", "notes"};
constexpr std::array<std::string_view, 2> kSearched{"customers.name", "customers.contact"};

constexpr char kSelectSql[] = "SELECT * FROM customers WHERE id = $1";
// $8 fills both created_at and updated_at, so eight values are bound for nine columns and a new
// row starts with equal times.
constexpr char kInsertSql[] =
    "INSERT INTO customers (id, farm_id, name, contact, address, tax_number, notes, created_at, "
    "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $8)";
// farm_id and created_at are not set here, so an update can neither move a customer to another
// farm nor change its age, which kFindSql sorts by.
constexpr char kUpdateSql[] =
    "UPDATE customers SET name = $2, contact = $3, address = $4, tax_number = $5, notes = $6, "
    "updated_at = $7 WHERE id = $1";
// IS instead of = lets a null contact match a stored null. With = that comparison would never
// hold, and each sale without a contact would add the same customer again. When several rows
// match, the oldest wins, and rowid settles equal times.
constexpr char kFindSql[] =
    "SELECT id FROM customers WHERE farm_id = $1 AND name = $2 AND contact IS $3 "
    "ORDER BY created_at, rowid LIMIT 1";

// Text of nothing but whitespace gives an empty string, which callers treat as no name. Inner
// spaces stay: "  Ann B " has its first other character at 2 and its last at 6, so 5 characters,
// "Ann B", are kept.
std::string trimmed(const std::string& text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Per sale: its amount and what is paid (sale_balance.h).
const std::string& sale_figures() {
  static const std::string sql = sale_amount_sql() + " AS amount, " + sale_paid_sql() + " AS paid";
  return sql;
}

// One row per customer of farm $1, with $2 as the search text. The LEFT JOIN keeps customers
// without sales: COUNT skips their null amount and TOTAL gives 0 where SUM would give null. IS NOT
// also keeps sales whose status is null, which <> would drop. Sales of 100 with 40 paid and 50
// with nothing paid give sale_count 2, invoiced 150, paid 40 and balance 110.
const std::string& list_sql() {
  static const std::string sql =
      "SELECT customers.*, COUNT(figures.amount) AS sale_count, TOTAL(figures.amount) AS "
      "invoiced, TOTAL(figures.paid) AS paid, TOTAL(figures.amount - figures.paid) AS balance "
      "FROM customers LEFT JOIN (SELECT sales.customer_id, " +
      sale_figures() +
      " FROM sales WHERE sales.farm_id = $1 AND sales.status IS NOT 'cancelled') AS figures ON "
      "figures.customer_id = customers.id "
      "WHERE customers.farm_id = $1 AND " +
      contains_any(kSearched, 2) +
      " GROUP BY customers.id ORDER BY customers.name COLLATE NOCASE, customers.rowid";
  return sql;
}

// Cancelled sales stay in the result with their amount and paid figures, but their balance is
// forced to 0. The LEFT JOIN keeps sales without a stock item, with a null product_name.
const std::string& statement_sql() {
  static const std::string sql = "SELECT sales.*, inventory.product_name, " + sale_figures() +
                                 ", CASE WHEN sales.status IS 'cancelled' THEN 0 ELSE " +
                                 sale_amount_sql() + " - " + sale_paid_sql() +
                                 " END AS balance FROM sales LEFT JOIN inventory ON "
                                 "sales.inventory_id = inventory.id WHERE sales.customer_id = $1 "
                                 "ORDER BY sales.sale_date, sales.created_at, sales.rowid";
  return sql;
}

}  // namespace

ordered_json list_customers(DatabaseService& service, const std::string& farm_id,
                            const std::optional<std::string>& search) {
  auto lease = service.readDatabase();
  // The SQL names $2 whether or not there is a search, so an absent one still binds an empty
  // string.
  const std::string needle = search ? search_needle(trimmed(*search)) : std::string();
  return lease->select(list_sql(), json::array({farm_id, needle}));
}

ordered_json save_customer(DatabaseService& service, const std::string& farm_id,
                           const json& customer) {
  if (!customer.is_object()) throw std::invalid_argument("invalid customer: expected an object");
  api::refuse_unknown_fields(customer, kFields, "customer");
  for (const auto& [field, value] : customer.items()) {
    checks::check_value({field, checks::Kind::kText}, value);
  }
  const std::string name = trimmed(api::text_field(customer, "name").value_or(""));
  if (name.empty()) throw std::invalid_argument("Customer name is required");
  const auto id = api::nonempty_text_field(customer, "id");
  // The order is that of name, contact, address, tax_number and notes in both statements: $2 to $6
  // in the update, $3 to $7 in the insert. An update writes all five, so a field left out of the
  // input does not keep its stored value.
  const json values =
      json::array({name, api::nullable(api::nonempty_text_field(customer, "contact")),
                   api::nullable(api::nonempty_text_field(customer, "address")),
                   api::nullable(api::nonempty_text_field(customer, "tax_number")),
                   api::nullable(api::nonempty_text_field(customer, "notes"))});
  const std::string now = DatabaseService::now_iso();
  auto lease = service.getDatabase();
  bridge::Connection& db = *lease;
  bridge::Transaction transaction(db);
  std::string stored_id;
  if (id) {
    const ordered_json existing = api::first_or_null(db.select(kSelectSql, json::array({*id})));
    // A customer of another farm gets the same answer as one that does not exist. The check shares
    // the transaction with the update, whose WHERE looks at the id alone.
    if (existing.is_null() || existing["farm_id"] != farm_id) {
      throw std::runtime_error("Customer not found");
    }
    json update = json::array({*id});
    for (const auto& value : values) update.push_back(value);
    update.push_back(now);
    db.execute(kUpdateSql, update);
    stored_id = *id;
  } else {
    stored_id = service.generate_id();
    json insert = json::array({stored_id, farm_id});
    for (const auto& value : values) insert.push_back(value);
    insert.push_back(now);
    db.execute(kInsertSql, insert);
  }
  ordered_json row = api::first_or_null(db.select(kSelectSql, json::array({stored_id})));
  transaction.commit();
  return row;
}

ordered_json get_customer_statement(DatabaseService& service, const std::string& customer_id) {
  auto lease = service.readDatabase();
  bridge::Connection& db = *lease;
  // Both reads share one transaction, so the customer and the sales come from the same state of
  // the database.
  bridge::Transaction transaction(db);
  const ordered_json customer =
      api::first_or_null(db.select(kSelectSql, json::array({customer_id})));
  if (customer.is_null()) throw std::runtime_error("Customer not found");
  ordered_json sales = db.select(statement_sql(), json::array({customer_id}));
  transaction.commit();
  // Totals are summed from the rows just read, so they agree with the list beside them. Sales of
  // 100 with 40 paid and 50 unpaid, plus a cancelled one of 30, give invoiced 150, paid 40 and
  // balance 110.
  double invoiced = 0;
  double paid = 0;
  for (const auto& sale : sales) {
    // Listed, as the customer was sent it, but not owed.
    if (sale["status"] == "cancelled") continue;
    invoiced += sale["amount"].get<double>();
    paid += sale["paid"].get<double>();
  }
  return {{"customer", customer},
          {"sales", std::move(sales)},
          {"totals", {{"invoiced", invoiced}, {"paid", paid}, {"balance", invoiced - paid}}}};
}

json customer_for_sale(bridge::Connection& db, const std::string& farm_id,
                       const std::optional<std::string>& customer_id, const std::string& name,
                       const std::optional<std::string>& contact,
                       const std::optional<std::string>& address, const std::string& now) {
  // A given id settles the matter: name, contact and address are then not looked at.
  if (customer_id) {
    const ordered_json existing =
        api::first_or_null(db.select(kSelectSql, json::array({*customer_id})));
    if (existing.is_null() || existing["farm_id"] != farm_id) {
      throw std::runtime_error("Customer not found");
    }
    return *customer_id;
  }
  const std::string trimmed_name = trimmed(name);
  if (trimmed_name.empty()) return nullptr;
  const json contact_value = api::nullable(contact);
  // Name and contact must both match, so "Ann" with a phone number and "Ann" without one are two
  // customers. A match is returned as it stands; a different address on the new sale does not
  // change it.
  const auto found = db.select(kFindSql, json::array({farm_id, trimmed_name, contact_value}));
  if (!found.empty()) return found.at(0).at("id");
  const std::string id = core::random_uuid_v4();
  // The two nulls are tax_number and notes, which a sale does not carry.
  db.execute(kInsertSql, json::array({id, farm_id, trimmed_name, contact_value,
                                      api::nullable(address), nullptr, nullptr, now}));
  return id;
}

}  // namespace data
