/*
 * Records payments against a sale and lists them. A payment is checked first, then compared with
 * the balance, stored and followed by a new payment status, all in one transaction, so the balance
 * it was checked against is the one it reduces. Amount and paid come from the shared SQL
 * expressions on both sides of the insert.
 */
#include "data/sales/sale_payments.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/api_support.h"
#include "data/checks.h"
#include "data/database_service.h"
#include "data/sales/sale_balance.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::array<std::string_view, 4> kPaymentFields{"amount", "date", "method", "note"};

constexpr char kInsertPaymentSql[] =
    "INSERT INTO sale_payments (id, sale_id, amount, payment_date, method, note, created_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7)";
constexpr char kPaymentsSql[] =
    "SELECT * FROM sale_payments WHERE sale_id = $1 ORDER BY payment_date, created_at, rowid";
constexpr char kSetStatusSql[] =
    "UPDATE sales SET payment_status = $1, updated_at = $2 WHERE id = $3";
constexpr char kSelectSaleSql[] = "SELECT * FROM sales WHERE id = $1";

std::string two_decimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

struct Standing {
  double amount = 0;
  double paid = 0;
};

// Works out both figures in SQL from the rows as they are at the call, so a call after an insert
// on the same connection counts the new payment. A missing sale throws.
Standing standing_of(bridge::Connection& db, const std::string& sale_id) {
  const std::string sql = "SELECT " + sale_amount_sql() + " AS amount, " + sale_paid_sql() +
                          " AS paid FROM sales WHERE sales.id = $1";
  const auto rows = db.select(sql, json::array({sale_id}));
  if (rows.empty()) throw std::runtime_error("Sale not found");
  return {rows.at(0).at("amount").get<double>(), rows.at(0).at("paid").get<double>()};
}

}  // namespace

ordered_json record_sale_payment(DatabaseService& service, const std::string& sale_id,
                                 const json& payment) {
  if (!payment.is_object()) throw std::invalid_argument("invalid payment: expected an object");
  api::refuse_unknown_fields(payment, kPaymentFields, "payment");
  const auto amount = api::number_field(payment, "amount");
  // NaN compares false with everything, so the size test alone would let it through; isfinite
  // stops it. Amounts under half a cent count as nothing.
  if (!amount || !std::isfinite(*amount) || *amount < kMoneyTolerance) {
    throw std::invalid_argument("Please enter a payment amount greater than 0");
  }
  const auto date = api::nonempty_text_field(payment, "date");
  if (!date) throw std::invalid_argument("Payment date is required");
  checks::check_value({"date", checks::Kind::kDate}, *date);
  const auto method = api::nonempty_text_field(payment, "method");
  const auto note = api::nonempty_text_field(payment, "note");

  auto lease = service.getDatabase();
  bridge::Connection& db = *lease;
  bridge::Transaction transaction(db);
  const Standing before = standing_of(db, sale_id);
  const double balance = before.amount - before.paid;
  // The tolerance absorbs rounding in the sums: with 10.00 due, 10.004 is accepted and 10.01
  // refused.
  if (*amount > balance + kMoneyTolerance) {
    // Without this case a settled sale would be refused with a balance of 0.00, or a negative one.
    if (balance < kMoneyTolerance) throw std::runtime_error("This sale is already paid in full");
    throw std::runtime_error("Payment is more than the balance due (" + two_decimals(balance) +
                             ")");
  }
  const std::string now = DatabaseService::now_iso();
  db.execute(kInsertPaymentSql, json::array({service.generate_id(), sale_id, *amount, *date,
                                             api::nullable(method), api::nullable(note), now}));
  // Read again instead of adding to the earlier figure, because the first payment row switches the
  // paid expression from the status to the sum of payments.
  const Standing after = standing_of(db, sale_id);
  // A payment was just stored, so "pending" is not a possible result. On a sale of 100, payments
  // of 60 and then 40 give "partial" and then "paid".
  const char* status = after.paid + kMoneyTolerance >= after.amount ? "paid" : "partial";
  db.execute(kSetStatusSql, json::array({status, now, sale_id}));
  ordered_json sale = api::first_or_null(db.select(kSelectSaleSql, json::array({sale_id})));
  transaction.commit();
  return sale;
}

ordered_json list_sale_payments(DatabaseService& service, const std::string& sale_id) {
  auto lease = service.getDatabase();
  return lease->select(kPaymentsSql, json::array({sale_id}));
}

}  // namespace data
