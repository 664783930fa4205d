// Harvest batches: recording a cycle's harvest and the traceable batches its harvest is taken
// into stock as. A batch number reads PREFIX-YYYYMMDD-NNN: the first three characters of the
// crop's name upper-cased ("CRP" without a name), the harvest day, and the batch's place among
// the cycle's batches of that day.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace bridge {
class Connection;
}

namespace data {

class DatabaseService;

// What the harvest step hands to processing: {quantity, unit, quality_grade, harvest_date, notes}.
struct Harvest {
  double quantity = 0;
  std::string unit;
  std::optional<std::string> quality_grade;  // "excellent", "good", "fair" or "poor"
  std::string harvest_date;
  std::optional<std::string> notes;
};

// Throws std::invalid_argument for an unknown key, a value of the wrong kind, a negative
// quantity, an unknown grade, or a missing unit or harvest date.
Harvest harvest_from_json(const nlohmann::json& harvest);

// Records one picking in one transaction and returns the cycle as getCropCycle reads it. The
// yield is added to the pickings already recorded on a cycle not yet harvested; the last picking
// also marks the cycle harvested on its date, an earlier one leaves status and date as they are. A
// yield in another unit of the same kind is converted into the cycle's yield unit; one of another
// kind is refused ("Cannot compare crates with tons: harvest in a unit of weight"). Throws that,
// "Harvest date is required", "Actual yield is required and must be greater than 0" or "Crop cycle
// not found", writing nothing.
nlohmann::ordered_json harvest_crop_cycle(DatabaseService& service, const std::string& cycle_id,
                                          const std::optional<std::string>& harvest_date,
                                          std::optional<double> actual_yield,
                                          const std::optional<std::string>& unit = std::nullopt,
                                          bool last_picking = true);

// The next batch number for `crop_name` (the cycle record's name) on `cycle_id` and the day,
// counted on a connection the caller holds (inside its transaction when it inserts the batch).
std::string batch_number_in(bridge::Connection& db, const std::string& crop_name,
                            const std::string& cycle_id, const std::string& harvest_date);

// As batch_number_in on its own; a failed count is logged and numbered 001.
std::string next_batch_number(DatabaseService& service, const nlohmann::json& cycle,
                              const std::string& harvest_date);

// The crop type's name, or null.
nlohmann::ordered_json lookup_crop_type_name(DatabaseService& service,
                                             const std::string& crop_type_id);

// Inserts a batch on the caller's connection and returns the stored row.
nlohmann::ordered_json insert_harvest_batch(bridge::Connection& db, const std::string& cycle_id,
                                            const std::string& batch_number, const Harvest& harvest,
                                            const std::string& now);

// Inserts a batch and returns its id.
std::string create_harvest_batch(DatabaseService& service, const std::string& cycle_id,
                                 const std::string& batch_number, const Harvest& harvest);

// How many stock items are linked to the cycle; 0 means a harvested cycle is unprocessed.
long long count_linked_stock(DatabaseService& service, const std::string& cycle_id);

}  // namespace data
