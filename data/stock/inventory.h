// Inventory: a farm's stock items and the trail of movements that records every quantity change.
// Owns the stock-status rules and the sign convention (positive adds, negative removes).
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace bridge {
class Connection;
}

namespace data {

class DatabaseService;

// An item as the add dialog sends it. Absent or empty optional text is stored as NULL.
struct NewInventoryItem {
  std::optional<std::string> product_name;
  std::optional<std::string> product_type;
  double quantity = 0;
  std::optional<std::string> unit;
  std::optional<std::string> category;
  std::optional<std::string> quality_grade;
  std::optional<std::string> packaging_type;
  std::optional<double> unit_cost;
  std::optional<std::string> location;
  std::optional<std::string> supplier;
  std::optional<std::string> purchase_date;
  std::optional<std::string> expiry_date;
  std::optional<std::string> batch_lot_number;
  std::optional<double> min_stock_level;
  std::optional<double> max_stock_level;
  std::optional<double> reorder_point;
  std::optional<double> reorder_quantity;
  std::optional<int> auto_reorder;
  std::optional<std::string> notes;
};

// Throws std::invalid_argument for a missing or non-numeric quantity, a value of the wrong type
// or a field the record does not have.
NewInventoryItem new_inventory_item_from_json(const nlohmann::json& record);

// One signed change of an item's quantity and the movement that records it.
struct QuantityChange {
  std::string item_id;
  double quantity_change = 0;
  std::string reason;
  // Ignored: recorded_by is always the signed-in account (kept so the page's old argument passes).
  std::optional<std::string> recorded_by;
  // "in" for a positive change and "out" otherwise when not given.
  std::optional<std::string> movement_type;
};

// The item's quantities and status once a change is applied.
struct AppliedChange {
  std::string farm_id;
  double previous_quantity = 0;
  double new_quantity = 0;
  std::string status;
  std::string movement_id;  // the movement appended, for callers that annotate it
};

// Applies `change` to the item (new quantity, status and value by the stock rules) and appends
// its movement, on a connection the caller holds inside its own transaction. Throws the
// user-facing texts ("Inventory item not found", "Inventory quantity cannot be negative") and
// std::invalid_argument for an unknown movement type, and writes nothing then.
AppliedChange apply_quantity_change(bridge::Connection& connection, const QuantityChange& change,
                                    const std::string& now);

// Inserts the item (status and stored reorder_point from the creation threshold, no movement)
// and returns the stored row.
nlohmann::ordered_json create_inventory_item(DatabaseService& service, const std::string& farm_id,
                                             const NewInventoryItem& item);

// The item row, or null.
nlohmann::ordered_json get_inventory_item(DatabaseService& service, const std::string& item_id);

// Newest first.
nlohmann::ordered_json get_inventory_by_farm(DatabaseService& service, const std::string& farm_id);

// apply_quantity_change in a transaction of its own.
void update_inventory_quantity(DatabaseService& service, const QuantityChange& change);

// Newest first.
nlohmann::ordered_json get_inventory_movements(DatabaseService& service,
                                               const std::string& item_id);

// "low_stock" items, then "out_of_stock" ones, each by product name.
nlohmann::ordered_json get_low_stock_items(DatabaseService& service, const std::string& farm_id);

// Exact category match, by product name.
nlohmann::ordered_json get_inventory_by_category(DatabaseService& service,
                                                 const std::string& farm_id,
                                                 const std::string& category);

// By product name.
nlohmann::ordered_json get_inventory_by_type(DatabaseService& service, const std::string& farm_id,
                                             const std::string& product_type);

// Partial update that stores values as given (no status, value or movement derived). Throws on a
// field that is not an inventory column; runs nothing when no field is left.
void update_inventory_item(DatabaseService& service, const std::string& item_id,
                           const nlohmann::json& changes);

// Movements go with the item; sales keep their rows with the link emptied.
// Returns the id of its "Recently deleted" entry.
std::string delete_inventory_item(DatabaseService& service, const std::string& item_id);

// What deleting the item takes and keeps: {movements, sales}. "Inventory item not found".
nlohmann::ordered_json count_inventory_item_links(DatabaseService& service,
                                                  const std::string& item_id);

// A delivery: stores the unit cost and supplier when given, then adds `quantity` as an "in"
// movement with the reason "Received: <reason>" — in one transaction, so the value is computed
// at the new cost. Refuses a quantity that is not above 0 or a negative cost.
void receive_inventory_stock(DatabaseService& service, const std::string& item_id, double quantity,
                             std::optional<double> unit_cost,
                             const std::optional<std::string>& supplier, const std::string& reason);

// A loss of `quantity_lost` of the loss type ("damage", "expired", "theft", "spoilage",
// "contamination", "other"): the movement of its type with the reason "<label>: <reason>" and,
// when an "expired" loss empties the item, status "expired" — all in one transaction. Re-checks
// what the loss dialog checks and returns the item as stored afterwards.
nlohmann::ordered_json record_inventory_loss(DatabaseService& service, const std::string& item_id,
                                             double quantity_lost, const std::string& loss_type,
                                             const std::string& reason);

}  // namespace data
