// Crop cycles: one planting of a crop type, from planning through growth to harvest or failure.
// Starting a cycle takes its inputs out of stock in the same transaction.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// The farm's cycles joined to their crop type (name and variety are the crop type's), newest
// first; a cycle whose crop type row is gone is left out.
nlohmann::ordered_json get_crop_cycles_by_farm(DatabaseService& service,
                                               const std::string& farm_id);

// As get_crop_cycles_by_farm, as the screen's records: the display name (cycle_name, else the
// crop type's name and " Cycle") in both cycle_name and name, plus crop_type_id and growth_stage
// (the stage named by the cycle's latest growth record that names one, else null).
nlohmann::ordered_json list_crop_cycles(DatabaseService& service, const std::string& farm_id);

// One cycle with its stored name and variety and cycle_name as the display name; null if none.
nlohmann::ordered_json get_crop_cycle(DatabaseService& service, const std::string& cycle_id);

// Inserts the cycle started from `crop_type` (a record carrying at least its id) with the
// dialog's `form` (cycle_name, planting_date, expected_harvest_date, area_planted, area_unit,
// yield_expected, yield_unit, notes) and deducts each of `usages` ({itemId, quantityUsed, notes})
// from stock with the reason "Used for crop cycle: <name>[ - <notes>]". One transaction: if a
// check or a deduction fails nothing is stored. Status is "planned" for a planting date after
// today (UTC), else "planted". Returns the stored row.
nlohmann::ordered_json start_crop_cycle(DatabaseService& service, const nlohmann::json& crop_type,
                                        const std::string& farm_id, const nlohmann::json& form,
                                        const nlohmann::json& usages);

// Writes the edit dialog's `form` (cycle_name, status, planting_date, expected_harvest_date,
// area_planted, area_unit, yield_expected, yield_unit, notes) to the cycle `cycle.id` and returns
// `cycle` overlaid with what was written. An absent status keeps the cycle's.
nlohmann::ordered_json update_crop_cycle(DatabaseService& service, const nlohmann::json& cycle,
                                         const nlohmann::json& form);

// Deletes the cycle with its records, harvest batches, repackaging and processing runs; its sales
// and stock stay, with their links to the cycle and its batches emptied. One transaction.
// Returns the id of its "Recently deleted" entry.
std::string delete_crop_cycle(DatabaseService& service, const std::string& cycle_id);

// What a delete of the cycle takes and what it keeps: {records, batches, repackaging, processing,
// sales, stock}. "Crop cycle not found" for an unknown id.
nlohmann::ordered_json count_crop_cycle_links(DatabaseService& service,
                                              const std::string& cycle_id);

}  // namespace data
