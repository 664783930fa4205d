// Sales operations on the call channel.
#include "core/clock.h"
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/sales/customers.h"
#include "data/sales/sale_payments.h"
#include "data/sales/sales.h"
#include "data/sales/sales_page.h"
#include "data/sales/unpaid_sales.h"

namespace data {
namespace {

// The reader's day as the page sends it; without one, the day in UTC.
std::string today_arg(const nlohmann::json& args) {
  // An empty string counts as absent, so a page that sends today as "" gets the UTC day just like
  // one that leaves it out.
  const auto today = api::optional_string_arg(args, "today");
  if (today && !today->empty()) return *today;
  // An ISO timestamp such as 2024-03-05T08:15:00Z starts with its date, so the first ten
  // characters give 2024-03-05, the YYYY-MM-DD form that due dates are compared with.
  return core::now_iso().substr(0, 10);
}

}  // namespace

// Each handler captures the service by reference, so the service must outlive every call the
// dispatcher can still make. The names a handler reads must match those in its argument list,
// since they are plain strings that the compiler does not compare.
void register_sales_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  // Stores the sale alone and leaves the stock on hand as it is; a sale that must also take its
  // quantity out of stock goes through recordSale.
  api::add(dispatcher, "createSaleRecord",
           {api::required_arg("farmId"), api::required_arg("sale", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             // The JSON is converted before create_sale_record is entered, so a malformed sale is
             // refused before that function touches the database.
             return create_sale_record(service, api::string_arg(args, "farmId"),
                                       new_sale_from_json(api::object_arg(args, "sale")));
           });

  api::add(dispatcher, "recordSale",
           {api::required_arg("farmId"), api::required_arg("sale", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             return record_sale(service, api::string_arg(args, "farmId"),
                                new_sale_from_json(api::object_arg(args, "sale")));
           });

  api::add(dispatcher, "updateSaleStatus",
           {api::required_arg("saleId"), api::required_arg("status")},
           [&service](const json& args) -> ordered_json {
             update_sale_status(service, api::string_arg(args, "saleId"),
                                api::string_arg(args, "status"));
             // The update returns nothing, so the caller gets JSON null. The lambda's declared
             // return type is what turns nullptr into a JSON value here.
             return nullptr;
           });

  api::add(dispatcher, "updateSalePaymentStatus",
           {api::required_arg("saleId"), api::required_arg("paymentStatus")},
           [&service](const json& args) -> ordered_json {
             update_sale_payment_status(service, api::string_arg(args, "saleId"),
                                        api::string_arg(args, "paymentStatus"));
             return nullptr;
           });

  api::add(dispatcher, "updateSaleDeliveryStatus",
           {api::required_arg("saleId"), api::required_arg("deliveryStatus")},
           [&service](const json& args) -> ordered_json {
             update_sale_delivery_status(service, api::string_arg(args, "saleId"),
                                         api::string_arg(args, "deliveryStatus"));
             return nullptr;
           });

  api::add(dispatcher, "getSalesByFarm", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return get_sales_by_farm(service, api::string_arg(args, "farmId"));
           });

  // Held in a vector because the paging arguments are appended to it. Here today is optional and
  // falls back through today_arg, while listUnpaidSales requires it.
  std::vector<ipc::Arg> page_arguments = {
      api::required_arg("farmId"), api::required_arg("search"), api::optional_arg("payment"),
      api::optional_arg("delivery"), api::optional_arg("today")};
  // The paging arguments go after the screen's own filters; page_of in the handler reads them into
  // the query's page.
  for (ipc::Arg& arg : page_args()) page_arguments.push_back(std::move(arg));
  api::add(dispatcher, "listSalesPage", std::move(page_arguments),
           [&service](const json& args) -> ordered_json {
             // Designated initializers must follow the order in which SalesQuery declares its
             // fields, so moving a field there means moving it here too.
             return list_sales_page(service,
                                    {.farm_id = api::string_arg(args, "farmId"),
                                     .search = api::string_arg(args, "search"),
                                     .payment = api::optional_string_arg(args, "payment"),
                                     .delivery = api::optional_string_arg(args, "delivery"),
                                     .today = today_arg(args),
                                     .page = page_of(args)});
           });

  // The payment is handed on as raw JSON, unlike a sale, which is converted to NewSale in the
  // handler; reading its fields is left to record_sale_payment.
  api::add(dispatcher, "recordSalePayment",
           {api::required_arg("saleId"), api::required_arg("payment", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             return record_sale_payment(service, api::string_arg(args, "saleId"),
                                        api::object_arg(args, "payment"));
           });

  api::add(dispatcher, "listSalePayments", {api::required_arg("saleId")},
           [&service](const json& args) -> ordered_json {
             return list_sale_payments(service, api::string_arg(args, "saleId"));
           });

  api::add(dispatcher, "listUnpaidSales", {api::required_arg("farmId"), api::required_arg("today")},
           [&service](const json& args) -> ordered_json {
             // The day is passed on unchecked because list_unpaid_sales itself refuses anything
             // but a ten-character calendar date.
             return list_unpaid_sales(service, api::string_arg(args, "farmId"),
                                      api::string_arg(args, "today"));
           });

  api::add(dispatcher, "listCustomers", {api::required_arg("farmId"), api::optional_arg("search")},
           [&service](const json& args) -> ordered_json {
             // An absent search stays an empty optional rather than becoming "", so list_customers
             // can tell the two apart.
             return list_customers(service, api::string_arg(args, "farmId"),
                                   api::optional_string_arg(args, "search"));
           });

  api::add(dispatcher, "saveCustomer",
           {api::required_arg("farmId"), api::required_arg("customer", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             return save_customer(service, api::string_arg(args, "farmId"),
                                  api::object_arg(args, "customer"));
           });

  api::add(dispatcher, "getCustomerStatement", {api::required_arg("customerId")},
           [&service](const json& args) -> ordered_json {
             return get_customer_statement(service, api::string_arg(args, "customerId"));
           });
}

}  // namespace data
