/*
 * Builds a farm's sales for a period as ledger rows with their balances and totals. The query
 * fixes the columns and their order. After the commit, one loop over the rows works out each
 * balance, puts it in place and adds the row to the totals unless the sale is cancelled.
 */
#include "data/reports/sales_ledger.h"

#include "bridge/connection.h"
#include "data/database_service.h"
#include "data/reports/farm_snapshot.h"
#include "data/sales/sale_balance.h"
#include "data/units/units.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A money column as the sales list reads it: anything but a number is 0.
std::string money(const char* column) {
  // SQLite keeps a type with each value, not just with the column, so typeof is tested per row.
  // `column` goes into the SQL text as it is and must be a fixed name from this code.
  return std::string("(CASE WHEN typeof(sales.") + column + ") IN ('integer', 'real') THEN sales." +
         column + " ELSE 0 END)";
}

const std::string& ledger_sql() {
  // A sale without an invoice number gets one from its id: ab12cd34ef becomes INV-AB12CD34. A net
  // amount that is not a number falls back to amount less commission, and the left join keeps
  // sales that have no stock item.
  static const std::string sql =
      "SELECT sales.id, coalesce(nullif(sales.invoice_number, ''), 'INV-' || "
      "upper(substr(sales.id, 1, 8))) AS invoiceNumber, sales.sale_date AS saleDate, "
      "sales.due_date AS dueDate, sales.customer_name AS customerName, i.product_name AS "
      "product, sales.quantity, sales.unit, " +
      money("total_value") + " AS subtotal, " + money("discount_amount") + " AS discount, " +
      money("tax_amount") + " AS tax, " + sale_amount_sql() + " AS amount, " +
      money("commission_amount") +
      " AS commission, CASE WHEN typeof(sales.net_amount) IN ('integer', 'real') THEN "
      "sales.net_amount ELSE " +
      sale_amount_sql() + " - " + money("commission_amount") + " END AS net, " + sale_paid_sql() +
      " AS paid, sales.payment_status AS paymentStatus, sales.delivery_status AS deliveryStatus, "
      "sales.status FROM sales LEFT JOIN inventory i ON i.id = sales.inventory_id "
      "WHERE sales.farm_id = $1 AND sales.sale_date >= $2 AND sales.sale_date < $3 "
      "ORDER BY sales.sale_date, sales.created_at, sales.rowid";
  return sql;
}

}  // namespace

ordered_json get_sales_ledger(DatabaseService& service, const std::string& farm_id,
                              const std::string& from, const std::string& to) {
  reports::FarmSnapshot snapshot(service, farm_id, from, to);
  bridge::Connection& db = snapshot.db();
  ordered_json rows = db.select(ledger_sql(), snapshot.range());
  const json currency = snapshot.currency();
  snapshot.commit();

  long long count = 0;
  double amount = 0, paid = 0, balance = 0;
  for (auto& row : rows) {
    // Both figures are read before the loop below moves the values out of the row.
    const double sale_amount = row["amount"].get<double>();
    const double sale_paid = row["paid"].is_number() ? row["paid"].get<double>() : 0.0;
    const double sale_balance = units::settle(sale_amount - sale_paid);
    // Inserted after paid, where the ledger's columns put it.
    ordered_json shaped;
    for (auto column = row.begin(); column != row.end(); ++column) {
      shaped[column.key()] = std::move(column.value());
      if (column.key() == "paid") shaped["balance"] = sale_balance;
    }
    row = std::move(shaped);
    // Skipped only after reshaping, so a cancelled sale still has its balance column.
    if (row["status"] == "cancelled") continue;
    ++count;
    amount += sale_amount;
    paid += sale_paid;
    balance += sale_balance;
  }
  return {{"rows", std::move(rows)},
          {"totals",
           {{"count", count},
            {"amount", units::settle(amount)},
            {"paid", units::settle(paid)},
            {"balance", units::settle(balance)}}},
          {"currency", currency}};
}

}  // namespace data
