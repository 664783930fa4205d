// Sales operations on the call channel.
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/sales/sales.h"
#include "data/sales/sales_page.h"

namespace data {

void register_sales_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "createSaleRecord",
           {api::required_arg("farmId"), api::required_arg("sale", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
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

  std::vector<ipc::Arg> page_arguments = {api::required_arg("farmId"), api::required_arg("search"),
                                          api::optional_arg("payment"),
                                          api::optional_arg("delivery")};
  for (ipc::Arg& arg : page_args()) page_arguments.push_back(std::move(arg));
  api::add(dispatcher, "listSalesPage", std::move(page_arguments),
           [&service](const json& args) -> ordered_json {
             return list_sales_page(service,
                                    {.farm_id = api::string_arg(args, "farmId"),
                                     .search = api::string_arg(args, "search"),
                                     .payment = api::optional_string_arg(args, "payment"),
                                     .delivery = api::optional_string_arg(args, "delivery"),
                                     .page = page_of(args)});
           });
}

}  // namespace data
