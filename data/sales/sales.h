// Sales: what a farm sold, to whom and at what price, with the money values fixed at recording
// time and three statuses (overall, payment, delivery) that change independently.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// A sale as the record-sale dialog sends it.
struct NewSale {
  // NULL for stock that came from no crop cycle; the dialog's words "livestock" and "general"
  // read as that too.
  std::optional<std::string> crop_cycle_id;
  std::optional<std::string> inventory_id;
  double quantity = 0;
  double unit_price = 0;
  std::optional<std::string> unit;
  std::optional<std::string> currency;
  std::optional<std::string> quality_grade;
  std::optional<std::string> packaging_type;
  std::optional<std::string> sale_date;
  std::optional<std::string> delivery_date;
  std::optional<std::string> customer_name;
  std::optional<std::string> customer_contact;
  std::optional<std::string> customer_address;
  std::optional<std::string> payment_terms;
  std::optional<std::string> payment_method;
  std::optional<double> discount_percentage;
  std::optional<double> tax_percentage;
  std::optional<double> commission_percentage;
  std::optional<std::string> notes;
  // A customer of the farm chosen in the dialog; without one the sale is linked to the farm's
  // customer of the same name and contact, made when there is none.
  std::optional<std::string> customer_id;
};

// Throws std::invalid_argument for a missing or non-numeric quantity or unit price, a value of
// the wrong type or a field a sale does not have.
NewSale new_sale_from_json(const nlohmann::json& record);

// The money values of a sale, in the order they are computed, unrounded.
struct SaleAmounts {
  double subtotal = 0;
  double discount_amount = 0;
  double tax_amount = 0;
  double commission_amount = 0;
  double final_amount = 0;
  double net_amount = 0;
};

// Tax is charged on the discounted subtotal; commission is taken on the subtotal before both.
SaleAmounts sale_amounts(double quantity, double unit_price, double discount_percentage,
                         double tax_percentage, double commission_percentage);

// Inserts the sale with its amounts, every status "pending", the next invoice number of its farm
// and year, its due date and its customer; returns the stored row. Database
// errors (a status outside its set, a missing required value, an unknown crop cycle) pass through.
nlohmann::ordered_json create_sale_record(DatabaseService& service, const std::string& farm_id,
                                          const NewSale& sale);

// A sale and the stock it takes, in one transaction: re-checks the quantity, unit price,
// customer and the stock on hand, stores the sale (customer name trimmed) and deducts the
// quantity with an "out" movement "Sale to <customer as given>". On any failure nothing is stored.
nlohmann::ordered_json record_sale(DatabaseService& service, const std::string& farm_id,
                                   const NewSale& sale);

void update_sale_status(DatabaseService& service, const std::string& sale_id,
                        const std::string& status);
void update_sale_payment_status(DatabaseService& service, const std::string& sale_id,
                                const std::string& payment_status);
void update_sale_delivery_status(DatabaseService& service, const std::string& sale_id,
                                 const std::string& delivery_status);

// The farm's sales, newest first, each with its stock item's product_name (null when the sale
// has no item or the item is gone).
nlohmann::ordered_json get_sales_by_farm(DatabaseService& service, const std::string& farm_id);

}  // namespace data
