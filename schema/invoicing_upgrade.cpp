#include "schema/invoicing_upgrade.h"

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "core/random.h"
#include "schema/invoice_numbers.h"
#include "schema/table_probe.h"
#include "schema/upgrade_progress.h"

namespace schema {
namespace {

using bridge::Connection;
using nlohmann::json;

constexpr char kCreateFarmInvoicingSql[] = R"(CREATE TABLE IF NOT EXISTS farm_invoicing (
  farm_id TEXT PRIMARY KEY REFERENCES farms (id) ON DELETE CASCADE,
  business_name TEXT,
  address TEXT,
  phone TEXT,
  email TEXT,
  tax_number TEXT,
  payment_details TEXT,
  invoice_prefix TEXT,
  default_payment_terms TEXT,
  footer_note TEXT,
  updated_at TEXT NOT NULL
))";

constexpr char kCreateCountersSql[] = R"(CREATE TABLE IF NOT EXISTS invoice_counters (
  farm_id TEXT NOT NULL REFERENCES farms (id) ON DELETE CASCADE,
  year INTEGER NOT NULL,
  last_number INTEGER NOT NULL,
  PRIMARY KEY (farm_id, year)
))";

constexpr char kCreatePaymentsSql[] = R"(CREATE TABLE IF NOT EXISTS sale_payments (
  id TEXT PRIMARY KEY,
  sale_id TEXT NOT NULL REFERENCES sales (id) ON DELETE CASCADE,
  amount REAL NOT NULL CHECK (amount > 0),
  payment_date TEXT NOT NULL,
  method TEXT,
  note TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_sale_payments_sale_id ON sale_payments (sale_id))";

// A sale finds its customer by farm, name and contact: many customers may share a name.
constexpr char kCreateCustomersSql[] = R"(CREATE TABLE IF NOT EXISTS customers (
  id TEXT PRIMARY KEY,
  farm_id TEXT NOT NULL REFERENCES farms (id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  contact TEXT,
  address TEXT,
  tax_number TEXT,
  notes TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_customers_farm_name_contact ON customers (farm_id, name, contact);
DROP INDEX IF EXISTS idx_customers_farm_name)";

// Days of credit per payment term; any other term is due on the day of the sale.
constexpr char kTermDaysSql[] =
    "CASE payment_terms WHEN 'net_7' THEN 7 WHEN 'net_15' THEN 15 WHEN 'net_30' THEN 30 "
    "WHEN 'net_60' THEN 60 ELSE 0 END";

// Duplicates (possible only before the unique index) keep their first holder's number.
constexpr char kFreeDuplicateNumbersSql[] =
    "UPDATE sales SET invoice_number = NULL WHERE invoice_number = '' OR (invoice_number IS NOT "
    "NULL AND rowid NOT IN (SELECT MIN(rowid) FROM sales WHERE invoice_number IS NOT NULL "
    "GROUP BY farm_id, invoice_number))";

constexpr char kFreeEmptyNumbersSql[] =
    "UPDATE sales SET invoice_number = NULL WHERE invoice_number = ''";

constexpr char kUnnumberedSql[] =
    "SELECT id, farm_id, sale_date FROM sales WHERE invoice_number IS NULL "
    "ORDER BY farm_id, sale_date, created_at, rowid";
constexpr char kSetNumberSql[] = "UPDATE sales SET invoice_number = $1 WHERE id = $2";

constexpr char kUniqueNumberSql[] =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_sales_farm_invoice_number "
    "ON sales (farm_id, invoice_number)";
constexpr char kDueDateIndexSql[] =
    "CREATE INDEX IF NOT EXISTS idx_sales_farm_due_date ON sales (farm_id, due_date)";
// The sales list's cards read amounts, due dates and the id their payments hang on from here.
constexpr char kBalanceIndexSql[] =
    "CREATE INDEX IF NOT EXISTS idx_sales_farm_balance ON sales (farm_id, payment_status, "
    "delivery_status, final_amount, total_value, discount_amount, tax_amount, due_date, id)";

constexpr char kSaleCustomersSql[] =
    "SELECT farm_id, trim(customer_name) AS name, customer_contact AS contact, "
    "customer_address AS address FROM sales WHERE customer_id IS NULL AND trim(customer_name) <> "
    "'' GROUP BY farm_id, trim(customer_name), customer_contact ORDER BY MIN(rowid)";
constexpr char kInsertCustomerSql[] =
    "INSERT INTO customers (id, farm_id, name, contact, address, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), "
    "strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))";
// One pass over the sales after every customer exists, each finding its customer through the
// (farm_id, name, contact) index: a statement per customer scanned every sale once per customer,
// minutes on a farm with tens of thousands of customers.
constexpr char kLinkSalesSql[] =
    "UPDATE sales SET customer_id = (SELECT c.id FROM customers c WHERE c.farm_id = sales.farm_id "
    "AND c.name = trim(sales.customer_name) AND c.contact IS sales.customer_contact) "
    "WHERE customer_id IS NULL AND trim(customer_name) <> ''";

void number_sales(Connection& connection, UpgradeProgress* progress) {
  // Once the unique index holds, only empty numbers can need freeing: the grouping pass over
  // every sale would find nothing on each later start.
  const bool unique = !connection
                           .select(
                               "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = "
                               "'idx_sales_farm_invoice_number'")
                           .empty();
  connection.exec_script(unique ? kFreeEmptyNumbersSql : kFreeDuplicateNumbersSql);
  // Before numbering: each number given is checked against the numbers taken, through this index
  // (without it, a scan of every sale per sale).
  connection.exec_script(kUniqueNumberSql);
  const auto unnumbered = connection.select(kUnnumberedSql);
  const auto total = static_cast<std::int64_t>(unnumbered.size());
  if (progress && total > 0) progress->begin("sales", total);
  std::int64_t done = 0;
  for (const auto& sale : unnumbered) {
    const std::string sale_date = sale["sale_date"].is_string() ? sale["sale_date"] : "";
    const std::string number = assign_invoice_number(connection, sale["farm_id"], sale_date);
    connection.execute(kSetNumberSql, json::array({number, sale["id"]}));
    if (progress && ++done % 256 == 0) progress->advance(done);
  }
}

void fill_customers(Connection& connection) {
  for (const auto& customer : connection.select(kSaleCustomersSql)) {
    const std::string id = core::random_uuid_v4();
    connection.execute(kInsertCustomerSql, json::array({id, customer["farm_id"], customer["name"],
                                                        customer["contact"], customer["address"]}));
  }
  connection.exec_script(kLinkSalesSql);
}

}  // namespace

void apply_invoicing_upgrade(Connection& connection, UpgradeProgress* progress) {
  bridge::Transaction transaction(connection);
  connection.exec_script(kCreateFarmInvoicingSql);
  connection.exec_script(kCreateCountersSql);
  connection.exec_script(kCreatePaymentsSql);
  const bool new_customers = !table_exists(connection, "customers");
  connection.exec_script(kCreateCustomersSql);
  if (!has_column(connection, "sales", "due_date")) {
    connection.exec_script("ALTER TABLE sales ADD COLUMN due_date TEXT");
  }
  if (!has_column(connection, "sales", "customer_id")) {
    connection.exec_script(
        "ALTER TABLE sales ADD COLUMN customer_id TEXT REFERENCES customers (id) ON DELETE SET "
        "NULL");
    connection.exec_script(
        "CREATE INDEX IF NOT EXISTS idx_sales_customer_id ON sales (customer_id)");
  }
  connection.exec_script(std::string("UPDATE sales SET due_date = date(sale_date, '+' || ") +
                         kTermDaysSql + " || ' days') WHERE due_date IS NULL");
  connection.exec_script(kDueDateIndexSql);
  connection.exec_script(kBalanceIndexSql);
  number_sales(connection, progress);
  if (new_customers) fill_customers(connection);
  transaction.commit();
}

}  // namespace schema
