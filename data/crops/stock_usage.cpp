/*
 * Parses stock usages from JSON, takes each one out of inventory and lists what a crop cycle
 * consumed. A parsed usage goes to deduct_stock_usage, which checks it against the stored item,
 * lowers the quantity through apply_quantity_change and then writes reference and costs onto the
 * movement that call made. list_cycle_stock_usage finds the movements again by that reference, so
 * type and id must match what its query looks for.
 */
#include "data/crops/stock_usage.h"

#include <stdexcept>

#include "bridge/connection.h"
#include "data/api_support.h"
#include "data/crops/crop_form.h"
#include "data/database_service.h"
#include "data/stock/inventory.h"
#include "data/units/units.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The row is read through a const json, where operator[] on a missing key is undefined, so every
// column used below has to stay in this list.
constexpr char kSelectInventoryItemSql[] =
    "SELECT id, farm_id, product_name, quantity, unit, unit_cost FROM inventory WHERE id = $1";

constexpr char kAnnotateMovementSql[] =
    "UPDATE inventory_movements SET reference_type = $1, reference_id = $2, cost_per_unit = $3, "
    "total_cost = $4 WHERE id = $5";

// A cycle's own movements, and those of its records.
constexpr char kCycleUsageSql[] =
    "SELECT m.id AS movement_id, m.inventory_id AS item_id, i.product_name, i.unit, "
    "-m.quantity_change AS quantity, m.cost_per_unit, m.total_cost, m.reason, m.reference_type, "
    "m.reference_id, m.created_at AS used_at "
    "FROM inventory_movements m JOIN inventory i ON i.id = m.inventory_id "
    "WHERE (m.reference_type = 'crop_cycle' AND m.reference_id = $1) "
    "OR (m.reference_type = 'crop_record' AND m.reference_id IN "
    "(SELECT id FROM crop_records WHERE crop_cycle_id = $1)) "
    "ORDER BY m.created_at, m.rowid";

}  // namespace

std::vector<StockUsage> stock_usages_from_json(const json& usages) {
  std::vector<StockUsage> result;
  if (usages.is_null()) return result;
  if (!usages.is_array()) throw std::invalid_argument("invalid argument usages: expected an array");
  for (const json& entry : usages) {
    crop_form::check_keys(entry, "usage", {"itemId", "quantityUsed", "notes"});
    auto item_id = crop_form::text(entry, "itemId");
    if (!item_id) throw std::invalid_argument("invalid value for itemId: expected text");
    // A missing quantity becomes 0 and parsing goes on; the entry is refused later, when
    // deduct_stock_usage can name the product in its message.
    result.push_back(StockUsage{*item_id, crop_form::number(entry, "quantityUsed").value_or(0),
                                crop_form::text(entry, "notes")});
  }
  return result;
}

void deduct_stock_usage(bridge::Connection& db, const std::string& farm_id, const StockUsage& usage,
                        const UsageReference& reference, const std::string& now) {
  const ordered_json item =
      api::first_or_null(db.select(kSelectInventoryItemSql, json::array({usage.item_id})));
  // Another farm's stock cannot feed this farm's cycle.
  if (item.is_null() || item["farm_id"] != farm_id) {
    throw std::runtime_error("Inventory item not found");
  }
  const std::string product_name = item["product_name"].get<std::string>();
  if (usage.quantity_used <= 0) {
    throw std::runtime_error("Please enter a valid quantity for " + product_name);
  }
  // A quantity that is not a number counts as 0 in stock. Using exactly what is left passes: 5 of
  // 5 is allowed, 5.1 is not.
  const double available = item["quantity"].is_number() ? item["quantity"].get<double>() : 0.0;
  if (usage.quantity_used > available) {
    const std::string unit = item["unit"].is_string() ? item["unit"].get<std::string>() : "";
    throw std::runtime_error("Not enough " + product_name + " in stock. Available: " +
                             crop_form::plain_number(available) + " " + unit);
  }
  std::string reason = "Used for " + reference.purpose;
  if (usage.notes && !usage.notes->empty()) reason += " - " + *usage.notes;
  // The change comes first because it yields the movement id the update needs. Both writes belong
  // in one transaction, or a failure between them would leave a movement no cycle can find.
  const AppliedChange applied = apply_quantity_change(
      db, QuantityChange{usage.item_id, -usage.quantity_used, reason, {}, {}}, now);
  // An unknown unit cost stays null, not 0, and makes the total null too. With a cost of 4, using
  // 2.5 gives a total of 10.
  const json unit_cost = item["unit_cost"].is_number() ? json(item["unit_cost"]) : json();
  const json total_cost = unit_cost.is_null()
                              ? json()
                              : json(units::settle(unit_cost.get<double>() * usage.quantity_used));
  db.execute(kAnnotateMovementSql, json::array({reference.type, reference.id, unit_cost, total_cost,
                                                applied.movement_id}));
}

ordered_json list_cycle_stock_usage(DatabaseService& service, const std::string& cycle_id) {
  auto lease = service.readDatabase();
  return lease->select(kCycleUsageSql, json::array({cycle_id}));
}

}  // namespace data
