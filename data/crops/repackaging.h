// Repackaging: turning a harvest batch into stock, either as harvested or packed into packages of
// a fixed size. Owns the unit conversion, the package arithmetic, the classification values of
// harvest stock and the sales-channel list stored with it.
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

// How many package units make one original unit, from the unit catalogue (tons->kg 1000,
// kg->lbs 2.20462…); units of different kinds are refused.
double conversion_factor(const std::string& original_unit, const std::string& package_unit);

// Whole packages of `package_size` in `original_quantity` after conversion, counted so that
// decimal inputs come out exact (1.9 kg in 0.1 kg packages is 19).
long long total_packages(double original_quantity, const std::string& original_unit,
                         double package_size, const std::string& package_unit);

// A YYYY-MM-DD day plus whole calendar days.
std::string add_days(const std::string& day, long long days);

// The stock settings of a harvest taken into stock, as the process dialog sends them.
struct HarvestStock {
  std::string product_name;
  std::string classification;  // raw_harvest, processing_queue, finished_goods, direct_sale_items
  std::vector<std::string> sales_channels;  // selection order, each once
  double unit_cost = 0;
  std::optional<std::string> location;
  std::optional<long long> shelf_life_days;
  std::optional<double> min_stock_level;
  std::optional<double> reorder_point;
  std::optional<std::string> notes;
  std::optional<nlohmann::json> repackaging;  // the run's record, when repackaged
};

// Reads productName, classification, salesChannels, unitCost, location, shelfLifeDays,
// minStockLevel, reorderPoint, notes and repackaging from call arguments. Throws
// std::invalid_argument for an unknown classification or channel and values of the wrong kind.
HarvestStock harvest_stock_from_args(const nlohmann::json& args);

// The stored run. `repackaging` carries harvest_batch_id, original_quantity, original_unit,
// package_size, package_unit, packaging_type, repackaging_date and optionally packaging_material,
// packaging_cost_per_unit, labor_hours, labor_cost, repackaging_location, quality_control_notes,
// waste_quantity. Quantities and the package size must be above 0.
nlohmann::ordered_json create_repackaging_record(DatabaseService& service,
                                                 const std::string& farm_id,
                                                 const nlohmann::json& repackaging);
// As create_repackaging_record, on the caller's connection (inside its transaction).
nlohmann::ordered_json insert_repackaging(bridge::Connection& db, const std::string& farm_id,
                                          const nlohmann::json& repackaging,
                                          const std::string& now);

// Newest first.
nlohmann::ordered_json get_repackaging_by_harvest_batch(DatabaseService& service,
                                                        const std::string& harvest_batch_id);
nlohmann::ordered_json get_repackaging_by_farm(DatabaseService& service,
                                               const std::string& farm_id);

// Generic partial update of the run's own columns; derived figures are not recomputed.
void update_repackaging_record(DatabaseService& service, const std::string& repackaging_id,
                               const nlohmann::json& changes);

// The run (when repackaged), the stock item made from `batch` (a harvest_batches row) and its
// first "in" movement, on the caller's connection. Returns {inventoryItem, repackaging}.
nlohmann::ordered_json insert_harvest_stock(bridge::Connection& db, const std::string& farm_id,
                                            const nlohmann::ordered_json& batch,
                                            const HarvestStock& stock, const std::string& now);

// insert_harvest_stock for a stored batch, in one transaction. Throws "Harvest batch not found".
nlohmann::ordered_json create_inventory_item_with_repackaging(DatabaseService& service,
                                                              const std::string& farm_id,
                                                              const std::string& harvest_batch_id,
                                                              const HarvestStock& stock);

}  // namespace data
