// Stock a crop cycle uses, at its start and in its field records: each use leaves the store as a
// movement that names what it was for and keeps the item's unit cost at that moment, so the
// cycle's input costs read back as they were, whatever the stock costs later.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bridge {
class Connection;
}

namespace data {

class DatabaseService;

struct StockUsage {
  std::string item_id;
  double quantity_used = 0;  // unreadable text counts as 0, which the checks refuse
  std::optional<std::string> notes;
};

// `[{itemId, quantityUsed, notes}]`, or none for null; anything else is refused.
std::vector<StockUsage> stock_usages_from_json(const nlohmann::json& usages);

// What a movement belongs to: reference_type and reference_id of the movement, and the text
// after "Used for " in its reason.
struct UsageReference {
  std::string type;  // "crop_cycle" or "crop_record"
  std::string id;
  std::string purpose;
};

// Takes one usage out of the farm's stock on `db`, inside the caller's transaction, after
// checking it against the stored quantity ("Inventory item not found", "Please enter a valid
// quantity for …", "Not enough … in stock. Available: …"). The movement's reason is "Used for
// <purpose>[ - <notes>]"; it carries the reference and cost_per_unit / total_cost from the
// item's unit cost now.
void deduct_stock_usage(bridge::Connection& db, const std::string& farm_id, const StockUsage& usage,
                        const UsageReference& reference, const std::string& now);

// The stock a cycle used, oldest first: its start's and its records' movements, each
// {movement_id, item_id, product_name, unit, quantity, cost_per_unit, total_cost, reason,
// reference_type, reference_id, used_at}. Costs are null for movements stored without one.
nlohmann::ordered_json list_cycle_stock_usage(DatabaseService& service,
                                              const std::string& cycle_id);

}  // namespace data
