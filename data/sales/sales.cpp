/*
 * Creates sales, changes their statuses and lists them by farm. JSON input becomes a NewSale
 * through new_sale_from_json, which then goes to one of two operations: create_sale_record stores
 * the sale alone, while record_sale also demands a product, enough stock and a customer name, and
 * takes the quantity out of stock. Both check the links to the farm, settle the customer and call
 * insert_sale in one transaction, so the invoice number, customer, sale and stock change are
 * committed together. Status updates are single statements outside that path.
 */
#include "data/sales/sales.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>
#include <string_view>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/api_support.h"
#include "data/checks.h"
#include "data/database_service.h"
#include "data/sales/customers.h"
#include "data/sales/due_dates.h"
#include "data/stock/inventory.h"
#include "schema/invoice_numbers.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// new_sale_from_json accepts these keys and reads each of them, so a new sale field has to be
// added here, there and in the insert.
constexpr std::array<std::string_view, 20> kSaleFields{"crop_cycle_id",
                                                       "inventory_id",
                                                       "quantity",
                                                       "unit",
                                                       "unit_price",
                                                       "currency",
                                                       "quality_grade",
                                                       "packaging_type",
                                                       "sale_date",
                                                       "delivery_date",
                                                       "customer_name",
                                                       "customer_contact",
                                                       "customer_address",
                                                       "payment_terms",
                                                       "payment_method",
                                                       "discount_percentage",
                                                       "tax_percentage",
                                                       "commission_percentage",
                                                       "notes",
                                                       "customer_id"};

// The record-sale dialog names the kind of farm when the stock has no crop cycle.
constexpr std::array<std::string_view, 2> kNoCycleWords{"livestock", "general"};

// Takes 31 values for 35 columns: the three statuses are fixed to 'pending', and $28 fills both
// created_at and updated_at. The array bound in insert_sale follows this numbering.
constexpr char kInsertSaleSql[] =
    "INSERT INTO sales (id, crop_cycle_id, farm_id, inventory_id, quantity, unit, unit_price, "
    "currency, total_value, quality_grade, packaging_type, sale_date, delivery_date, "
    "customer_name, customer_contact, customer_address, payment_terms, payment_method, "
    "payment_status, delivery_status, status, discount_percentage, discount_amount, "
    "tax_percentage, tax_amount, final_amount, commission_percentage, commission_amount, "
    "net_amount, notes, created_at, updated_at, invoice_number, due_date, customer_id) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, "
    "'pending', 'pending', 'pending', $19, $20, $21, $22, $23, $24, $25, $26, $27, $28, $28, $29, "
    "$30, $31)";

constexpr checks::Rule kQuantity{"quantity", checks::Kind::kNonNegative};
constexpr checks::Rule kUnitPrice{"unit_price", checks::Kind::kNonNegative};
// Quantity and price are checked by each operation: recording a sale words them as its dialog.
constexpr checks::Rule kRules[] = {
    {"sale_date", checks::Kind::kDate},
    {"delivery_date", checks::Kind::kDate},
    {"discount_percentage", checks::Kind::kPercentage},
    {"tax_percentage", checks::Kind::kPercentage},
    {"commission_percentage", checks::Kind::kPercentage},
};

// These lists limit what the three status updates accept. Each contains 'pending', the value a new
// sale starts with.
constexpr std::string_view kSaleStatuses[] = {"pending", "confirmed", "completed", "cancelled"};
constexpr std::string_view kPaymentStatuses[] = {"pending", "partial", "paid", "overdue"};
constexpr std::string_view kDeliveryStatuses[] = {"pending", "in_transit", "delivered",
                                                  "cancelled"};

constexpr char kSelectSaleSql[] = "SELECT * FROM sales WHERE id = $1";

constexpr char kSelectItemSql[] = "SELECT quantity, unit, farm_id FROM inventory WHERE id = $1";
constexpr char kSelectCycleFarmSql[] = "SELECT farm_id FROM crop_cycles WHERE id = $1";

constexpr char kUpdateStatusSql[] = "UPDATE sales SET status = $1, updated_at = $2 WHERE id = $3";
constexpr char kUpdatePaymentStatusSql[] =
    "UPDATE sales SET payment_status = $1, updated_at = $2 WHERE id = $3";
constexpr char kUpdateDeliveryStatusSql[] =
    "UPDATE sales SET delivery_status = $1, updated_at = $2 WHERE id = $3";

// The LEFT JOIN keeps sales that have no stock item, or whose item is gone, with a null
// product_name.
constexpr char kSelectSalesByFarmSql[] =
    "SELECT sales.*, inventory.product_name FROM sales "
    "LEFT JOIN inventory ON sales.inventory_id = inventory.id "
    "WHERE sales.farm_id = $1 ORDER BY sales.created_at DESC";

// Whitespace alone gives an empty string, which record_sale refuses as a missing name. " Ann "
// keeps positions 1 to 3, "Ann".
std::string trimmed(const std::string& text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A number as the interface prints it, so refusals read like the dialog's own messages.
std::string display_number(double value) {
  // to_chars without a precision writes the shortest digits that read back as the same value, so
  // 3.0 prints as "3" and 12.5 as "12.5". A value too long for 64 characters, such as 1e70, falls
  // back to std::to_string with its six decimals.
  std::array<char, 64> buffer{};
  auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  if (error != std::errc()) return std::to_string(value);
  return std::string(buffer.data(), end);
}

// "livestock" and "general" become no crop cycle at all. Passed on as ids, they would be looked up
// by check_links and the sale refused with "Crop cycle not found".
std::optional<std::string> crop_cycle_of(const json& record) {
  auto cycle = api::nonempty_text_field(record, "crop_cycle_id");
  if (cycle && std::find(kNoCycleWords.begin(), kNoCycleWords.end(), *cycle) != kNoCycleWords.end())
    return std::nullopt;
  return cycle;
}

// Numbers the sale and dates its payment; the caller holds the transaction the counter moves in.
ordered_json insert_sale(bridge::Connection& connection, const std::string& id,
                         const std::string& farm_id, const NewSale& sale, const json& customer_name,
                         const json& customer_id, const std::string& now) {
  // A NewSale built without a date goes on with an empty string, for which due_date_for gives
  // nullopt, and the due date is stored from that. Sales read by new_sale_from_json have a date by
  // then.
  const std::string sale_date = sale.sale_date.value_or("");
  const std::string invoice_number = schema::assign_invoice_number(connection, farm_id, sale_date);
  const auto due_date = due_date_for(sale_date, sale.payment_terms.value_or(""));
  // A percentage that was not given counts as 0 and is stored as 0, so the columns agree with the
  // amounts worked out from them.
  const double discount = sale.discount_percentage.value_or(0);
  const double tax = sale.tax_percentage.value_or(0);
  const double commission = sale.commission_percentage.value_or(0);
  const SaleAmounts amounts =
      sale_amounts(sale.quantity, sale.unit_price, discount, tax, commission);
  // Values are bound by position, so this order must stay that of $1 to $31 in kInsertSaleSql;
  // swapping two numbers would store them in each other's columns without an error. The currency
  // becomes "USD" only when none was given.
  connection.execute(kInsertSaleSql, json::array({id,
                                                  api::nullable(sale.crop_cycle_id),
                                                  farm_id,
                                                  api::nullable(sale.inventory_id),
                                                  sale.quantity,
                                                  api::nullable(sale.unit),
                                                  sale.unit_price,
                                                  sale.currency.value_or("USD"),
                                                  amounts.subtotal,
                                                  api::nullable(sale.quality_grade),
                                                  api::nullable(sale.packaging_type),
                                                  api::nullable(sale.sale_date),
                                                  api::nullable(sale.delivery_date),
                                                  customer_name,
                                                  api::nullable(sale.customer_contact),
                                                  api::nullable(sale.customer_address),
                                                  api::nullable(sale.payment_terms),
                                                  api::nullable(sale.payment_method),
                                                  discount,
                                                  amounts.discount_amount,
                                                  tax,
                                                  amounts.tax_amount,
                                                  amounts.final_amount,
                                                  commission,
                                                  amounts.commission_amount,
                                                  amounts.net_amount,
                                                  api::nullable(sale.notes),
                                                  now,
                                                  invoice_number,
                                                  api::nullable(due_date),
                                                  customer_id}));
  // The row is read back so that callers get the columns the insert filled in itself, such as the
  // three statuses.
  return api::first_or_null(connection.select(kSelectSaleSql, json::array({id})));
}

// Shared by the three status updates. The statement passed in must take the new value as $1, the
// time as $2 and the sale id as $3. The value is checked before a connection is leased, so a
// refused one never reaches the database.
void update_one_status(DatabaseService& service, const char* sql, const checks::Rule& rule,
                       const std::string& sale_id, const std::string& value) {
  checks::check_value(rule, value);
  auto lease = service.getDatabase();
  const auto result =
      lease->execute(sql, json::array({value, DatabaseService::now_iso(), sale_id}));
  // An unknown id is no error for an UPDATE; it just changes no row, so the count is what reveals
  // it. Setting the status a sale already has still counts as one row.
  if (result.rows_affected == 0) throw std::runtime_error("Sale not found");
}

// The sale's stock item and crop cycle must be of the selling farm: another farm's stock is
// "not found" from here. Answers the item's quantity, unit and farm (null without an item).
ordered_json check_links(bridge::Connection& connection, const std::string& farm_id,
                         const NewSale& sale) {
  // Stays null when the sale names no item. With an item the function either throws or returns a
  // real row, which is why record_sale can read its columns without a null check.
  ordered_json item;
  if (sale.inventory_id) {
    item = api::first_or_null(connection.select(kSelectItemSql, json::array({*sale.inventory_id})));
    if (item.is_null() || item["farm_id"] != farm_id) {
      throw std::runtime_error("Inventory item not found");
    }
  }
  if (sale.crop_cycle_id) {
    const ordered_json cycle = api::first_or_null(
        connection.select(kSelectCycleFarmSql, json::array({*sale.crop_cycle_id})));
    if (cycle.is_null() || cycle["farm_id"] != farm_id) {
      throw std::runtime_error("Crop cycle not found");
    }
  }
  return item;
}

}  // namespace

NewSale new_sale_from_json(const json& record) {
  if (!record.is_object()) throw std::invalid_argument("invalid sale: expected an object");
  api::refuse_unknown_fields(record, kSaleFields, "sale");
  // Both numbers are required here, but their range is left to create_sale_record and record_sale.
  const auto quantity = api::number_field(record, "quantity");
  if (!quantity) throw std::invalid_argument("invalid value for quantity: expected a number");
  const auto unit_price = api::number_field(record, "unit_price");
  if (!unit_price) throw std::invalid_argument("invalid value for unit_price: expected a number");
  checks::check_record(record, kRules);
  // The invoice and the period totals need the day of the sale.
  const auto sale_date = api::text_field(record, "sale_date");
  if (!sale_date || sale_date->empty()) throw std::invalid_argument("Sale date is required");
  // The values are matched by position, so their order must follow the members of NewSale. Two
  // neighbouring optional texts swapped here would still compile.
  return NewSale{crop_cycle_of(record),
                 api::nonempty_text_field(record, "inventory_id"),
                 *quantity,
                 *unit_price,
                 api::text_field(record, "unit"),
                 api::text_field(record, "currency"),
                 api::text_field(record, "quality_grade"),
                 api::text_field(record, "packaging_type"),
                 api::text_field(record, "sale_date"),
                 api::nonempty_text_field(record, "delivery_date"),
                 api::text_field(record, "customer_name"),
                 api::nonempty_text_field(record, "customer_contact"),
                 api::nonempty_text_field(record, "customer_address"),
                 api::text_field(record, "payment_terms"),
                 api::nonempty_text_field(record, "payment_method"),
                 api::number_field(record, "discount_percentage"),
                 api::number_field(record, "tax_percentage"),
                 api::number_field(record, "commission_percentage"),
                 api::nonempty_text_field(record, "notes"),
                 api::nonempty_text_field(record, "customer_id")};
}

// Discount and commission are shares of the subtotal, while tax is taken after the discount, so
// the discount must be worked out first. Ten units at 5 with 10% discount, 20% tax and 5%
// commission give subtotal 50, discount 5, tax 9 (20% of 45), commission 2.5, final 54 and net
// 51.5. Nothing is rounded.
SaleAmounts sale_amounts(double quantity, double unit_price, double discount_percentage,
                         double tax_percentage, double commission_percentage) {
  SaleAmounts amounts;
  amounts.subtotal = quantity * unit_price;
  amounts.discount_amount = discount_percentage * amounts.subtotal / 100;
  amounts.tax_amount = tax_percentage * (amounts.subtotal - amounts.discount_amount) / 100;
  amounts.commission_amount = commission_percentage * amounts.subtotal / 100;
  amounts.final_amount = amounts.subtotal - amounts.discount_amount + amounts.tax_amount;
  amounts.net_amount = amounts.final_amount - amounts.commission_amount;
  return amounts;
}

// Stores a sale without touching stock. Product and customer name are optional here: a sale
// without a name gets a null customer_id unless an id is given.
ordered_json create_sale_record(DatabaseService& service, const std::string& farm_id,
                                const NewSale& sale) {
  checks::check_value(kQuantity, sale.quantity);
  checks::check_value(kUnitPrice, sale.unit_price);
  auto lease = service.getDatabase();
  bridge::Transaction transaction(*lease);
  // Called for its refusals only; the returned item is not needed, as no stock is compared.
  check_links(*lease, farm_id, sale);
  const std::string now = DatabaseService::now_iso();
  // The customer comes first because the sale row carries its id. It shares the sale's time and
  // transaction, so a new customer is committed only together with the sale.
  const json customer_id =
      customer_for_sale(*lease, farm_id, sale.customer_id, sale.customer_name.value_or(""),
                        sale.customer_contact, sale.customer_address, now);
  ordered_json stored = insert_sale(*lease, service.generate_id(), farm_id, sale,
                                    api::nullable(sale.customer_name), customer_id, now);
  transaction.commit();
  return stored;
}

// Sells from stock. The refusals come in a fixed order: product, quantity, links to the farm,
// stock, price, customer name. With several things wrong, the caller hears of the first. All of
// them come before the first write.
ordered_json record_sale(DatabaseService& service, const std::string& farm_id,
                         const NewSale& sale) {
  if (!sale.inventory_id) throw std::runtime_error("Please select a product");
  // Written as a negated comparison so that NaN is refused too; quantity <= 0 would be false for
  // it. The price test below is written the same way, but lets 0 through.
  if (!(sale.quantity > 0))
    throw std::runtime_error("Please enter a valid quantity greater than 0");
  const std::string typed_customer = sale.customer_name.value_or("");
  // The trimmed name goes into the sale row and the customer lookup; the text as typed is kept for
  // the stock change's reason.
  const std::string customer = trimmed(typed_customer);

  auto lease = service.getDatabase();
  bridge::Transaction transaction(*lease);
  // Read inside this transaction, so the stock checked below is the stock the sale takes from.
  const ordered_json item = check_links(*lease, farm_id, sale);
  // A quantity that is not stored as a number counts as none, so such an item cannot be sold.
  const double available = item["quantity"].is_number() ? item["quantity"].get<double>() : 0.0;
  // Selling exactly what is left is allowed. With 12.5 kg in stock, a sale of 20 is refused with
  // "Insufficient stock. Only 12.5 kg available."
  if (sale.quantity > available) {
    const std::string unit = item["unit"].is_string() ? item["unit"].get<std::string>() : "";
    throw std::runtime_error("Insufficient stock. Only " + display_number(available) + " " + unit +
                             " available.");
  }
  if (!(sale.unit_price >= 0)) throw std::runtime_error("Please enter a valid unit price");
  // The name is required even when a customer_id is given, since the sale row keeps its own copy
  // of it.
  if (customer.empty()) throw std::runtime_error("Please enter customer name");

  const std::string now = DatabaseService::now_iso();
  const json customer_id = customer_for_sale(*lease, farm_id, sale.customer_id, customer,
                                             sale.customer_contact, sale.customer_address, now);
  ordered_json stored =
      insert_sale(*lease, service.generate_id(), farm_id, sale, customer, customer_id, now);
  // The change is signed, so a sale of 5 passes -5. It uses the same connection and time as the
  // sale and runs before the commit; if it throws, the commit below is not reached.
  apply_quantity_change(
      *lease,
      {*sale.inventory_id, -sale.quantity, "Sale to " + typed_customer, std::nullopt, std::nullopt},
      now);
  transaction.commit();
  return stored;
}

// Changes only the status and updated_at of the sale. Setting "cancelled" takes the sale out of
// the customer totals, and setting another status brings it back in.
void update_sale_status(DatabaseService& service, const std::string& sale_id,
                        const std::string& status) {
  update_one_status(service, kUpdateStatusSql, {"status", checks::Kind::kText, kSaleStatuses},
                    sale_id, status);
}

// Sets the status by hand, without adding a payment. On a sale with no payments, "paid" makes it
// count as paid in full, because sale_paid_sql then goes by the status; once payments exist their
// sum counts instead. A later record_sale_payment overwrites the value set here.
void update_sale_payment_status(DatabaseService& service, const std::string& sale_id,
                                const std::string& payment_status) {
  update_one_status(service, kUpdatePaymentStatusSql,
                    {"payment_status", checks::Kind::kText, kPaymentStatuses}, sale_id,
                    payment_status);
}

// Delivery is tracked apart from the sale's own status: "cancelled" here leaves that one, and so
// the customer totals, as they were.
void update_sale_delivery_status(DatabaseService& service, const std::string& sale_id,
                                 const std::string& delivery_status) {
  update_one_status(service, kUpdateDeliveryStatusSql,
                    {"delivery_status", checks::Kind::kText, kDeliveryStatuses}, sale_id,
                    delivery_status);
}

// Newest first by the time of recording, not by sale date, so a sale entered late with an old date
// still comes near the top. A farm without sales gives no rows rather than an error.
ordered_json get_sales_by_farm(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  return lease->select(kSelectSalesByFarmSql, json::array({farm_id}));
}

}  // namespace data
