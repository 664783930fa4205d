/*
 * Builds SQL expressions once and hands out references to them; the paid expression embeds the
 * amount expression.
 */
#include "data/sales/sale_balance.h"

#include <string_view>

namespace data {
namespace {

// A money column as the list reads it: anything but a number is 0.
std::string number_in(std::string_view column) {
  const std::string name(column);
  return "(CASE WHEN typeof(" + name + ") IN ('integer', 'real') THEN " + name + " ELSE 0 END)";
}

}  // namespace

// A final amount that is 0, null or empty text falls through to the sum: 100 - 10 + 5 gives 95.
const std::string& sale_amount_sql() {
  static const std::string sql =
      "(CASE WHEN typeof(sales.final_amount) IN ('integer', 'real') AND sales.final_amount <> 0 "
      "THEN sales.final_amount WHEN typeof(sales.final_amount) = 'text' AND sales.final_amount <> "
      "'' THEN 0 ELSE " +
      number_in("sales.total_value") + " - " + number_in("sales.discount_amount") + " + " +
      number_in("sales.tax_amount") + " END)";
  return sql;
}

// SUM over no rows is null, which is what lets COALESCE fall back to the status.
const std::string& sale_paid_sql() {
  static const std::string sql =
      "COALESCE((SELECT SUM(sale_payments.amount) FROM sale_payments WHERE sale_payments.sale_id "
      "= sales.id), CASE WHEN sales.payment_status = 'paid' THEN " +
      sale_amount_sql() + " ELSE 0 END)";
  return sql;
}

}  // namespace data
