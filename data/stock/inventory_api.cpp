// Inventory operations on the call channel.
#include <utility>
#include <vector>

#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/list_page.h"
#include "data/stock/inventory.h"
#include "data/stock/inventory_page.h"
#include "data/stock/movements_page.h"

namespace data {

// Binds the inventory operations to their names on the call channel. Each registration pairs the
// arguments it declares with a handler that reads them from the JSON by the same names and
// forwards them to a data function, so a renamed argument must change in both places. The handlers
// hold `service` by reference, so it has to outlive the dispatcher's use of them. Operations with
// nothing to report return null.
void register_inventory_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;

  api::add(dispatcher, "createInventoryItem",
           {api::required_arg("farmId"), api::required_arg("item", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             // The record is parsed before the insert is called, so a missing quantity, a wrongly
             // typed value or an unknown field throws while nothing has been written yet.
             return create_inventory_item(
                 service, api::string_arg(args, "farmId"),
                 new_inventory_item_from_json(api::object_arg(args, "item")));
           });

  api::add(dispatcher, "getInventoryItem", {api::required_arg("itemId")},
           [&service](const json& args) -> ordered_json {
             // An id that matches no item gives null, not an error, so callers have to test the
             // result.
             return get_inventory_item(service, api::string_arg(args, "itemId"));
           });

  api::add(dispatcher, "getInventoryByFarm", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return get_inventory_by_farm(service, api::string_arg(args, "farmId"));
           });

  // Built as a named list because the shared paging arguments are appended to the screen's own
  // four before registration.
  std::vector<ipc::Arg> page_of_items{api::required_arg("farmId"), api::optional_arg("search"),
                                      api::optional_arg("category"), api::optional_arg("status")};
  for (ipc::Arg& arg : page_args()) page_of_items.push_back(std::move(arg));
  api::add(dispatcher, "listInventoryPage", std::move(page_of_items),
           [&service](const json& args) -> ordered_json {
             // Absent filters get the values that switch them off: empty search text finds every
             // item, and "all" lifts the category or status condition. A call with just a farmId
             // therefore pages through the whole farm.
             return list_inventory_page(
                 service, {.farm_id = api::string_arg(args, "farmId"),
                           .search = api::optional_string_arg(args, "search").value_or(""),
                           .category = api::optional_string_arg(args, "category").value_or("all"),
                           .status = api::optional_string_arg(args, "status").value_or("all"),
                           .page = page_of(args)});
           });

  api::add(dispatcher, "updateInventoryQuantity",
           {api::required_arg("itemId"), api::required_arg("quantityChange", ArgKind::kNumber),
            api::required_arg("reason"), api::optional_arg("recordedBy"),
            api::optional_arg("movementType")},
           [&service](const json& args) -> ordered_json {
             // The braces fill QuantityChange by position, so this order must follow the struct's
             // fields. The last two are both optional strings, and swapping them would still
             // compile. The sign carries the direction: -3 without a movementType is recorded as
             // an "out" movement.
             update_inventory_quantity(
                 service,
                 {api::string_arg(args, "itemId"), api::number_arg(args, "quantityChange"),
                  api::string_arg(args, "reason"), api::optional_string_arg(args, "recordedBy"),
                  api::optional_string_arg(args, "movementType")});
             return nullptr;
           });

  api::add(dispatcher, "getInventoryMovements", {api::required_arg("itemId")},
           [&service](const json& args) -> ordered_json {
             // Returns the whole trail at once; listInventoryMovementsPage below serves the same
             // rows in pages.
             return get_inventory_movements(service, api::string_arg(args, "itemId"));
           });

  api::add(dispatcher, "getLowStockItems", {api::required_arg("farmId")},
           [&service](const json& args) -> ordered_json {
             return get_low_stock_items(service, api::string_arg(args, "farmId"));
           });

  api::add(dispatcher, "getInventoryByCategory",
           {api::required_arg("farmId"), api::required_arg("category")},
           [&service](const json& args) -> ordered_json {
             // The category must match exactly here, while listInventoryPage ignores case: "feed"
             // finds items stored as "Feed" there but not through this call.
             return get_inventory_by_category(service, api::string_arg(args, "farmId"),
                                              api::string_arg(args, "category"));
           });

  api::add(dispatcher, "getInventoryByType",
           {api::required_arg("farmId"), api::required_arg("productType")},
           [&service](const json& args) -> ordered_json {
             return get_inventory_by_type(service, api::string_arg(args, "farmId"),
                                          api::string_arg(args, "productType"));
           });

  api::add(dispatcher, "updateInventoryItem",
           {api::required_arg("itemId"), api::required_arg("changes", ArgKind::kObject)},
           [&service](const json& args) -> ordered_json {
             // The changes go on as raw JSON, and their field names are checked against the
             // inventory columns further down. Values are stored as given, so a quantity changed
             // this way leaves the status alone and adds no movement; updateInventoryQuantity does
             // both.
             update_inventory_item(service, api::string_arg(args, "itemId"),
                                   api::object_arg(args, "changes"));
             return nullptr;
           });

  api::add(dispatcher, "deleteInventoryItem", {api::required_arg("itemId")},
           [&service](const json& args) -> ordered_json {
             // The inner braces hold a string and a value, which nlohmann::json reads as a key and
             // its value, so the result is an object with one field.
             return {{"deletedEntryId",
                      delete_inventory_item(service, api::string_arg(args, "itemId"))}};
           });

  api::add(dispatcher, "countInventoryItemLinks", {api::required_arg("itemId")},
           [&service](const json& args) -> ordered_json {
             // Changes nothing, so it can be called before deleteInventoryItem to tell the user
             // how many movements and sales are affected.
             return count_inventory_item_links(service, api::string_arg(args, "itemId"));
           });

  api::add(dispatcher, "receiveInventoryStock",
           {api::required_arg("itemId"), api::required_arg("quantity", ArgKind::kNumber),
            api::optional_arg("unitCost", ArgKind::kNumber), api::optional_arg("supplier"),
            api::required_arg("reason")},
           [&service](const json& args) -> ordered_json {
             // A unitCost or supplier left out arrives as an empty optional, and the item then
             // keeps the one it has. The quantity must be above 0, as this call only adds stock.
             receive_inventory_stock(
                 service, api::string_arg(args, "itemId"), api::number_arg(args, "quantity"),
                 api::optional_number_arg(args, "unitCost"),
                 api::optional_string_arg(args, "supplier"), api::string_arg(args, "reason"));
             return nullptr;
           });

  api::add(dispatcher, "recordInventoryLoss",
           {api::required_arg("itemId"), api::required_arg("quantityLost", ArgKind::kNumber),
            api::required_arg("lossType"), api::required_arg("reason")},
           [&service](const json& args) -> ordered_json {
             // Takes the amount lost as a plain quantity, not as a signed change: losing 4 units
             // is sent as 4, where updateInventoryQuantity would take -4. The stored item comes
             // back, so the caller sees the new status without a second read.
             return record_inventory_loss(
                 service, api::string_arg(args, "itemId"), api::number_arg(args, "quantityLost"),
                 api::string_arg(args, "lossType"), api::string_arg(args, "reason"));
           });

  // The item page's movement list, a page at a time.
  {
    std::vector<ipc::Arg> declared{api::required_arg("inventoryId")};
    for (ipc::Arg& arg : page_args()) declared.push_back(std::move(arg));
    api::add(dispatcher, "listInventoryMovementsPage", std::move(declared),
             [&service](const json& args) -> ordered_json {
               // inventoryId is the same item id that getInventoryMovements takes as itemId.
               return list_inventory_movements_page(service, api::string_arg(args, "inventoryId"),
                                                    page_of(args));
             });
  }
}

}  // namespace data
