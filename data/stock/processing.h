// Processing runs: a quantity of a crop cycle's produce turned into a processed output. The runs
// are a record only; no stock moves with them.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// Inserts a run "in_progress" and returns the stored row. `run` needs a numeric quantity; the
// other required fields are checked by the table. Absent cost, currency and quality requirements
// store 0, "USD" and "standard"; a given expected output of 0 stays 0. Throws
// std::invalid_argument for a field that is not part of a run or has the wrong kind.
nlohmann::ordered_json create_processing_record(DatabaseService& service,
                                                const std::string& farm_id,
                                                const nlohmann::json& run);

// Sets the status (any of the table's four, from any status), the actual output when given, and
// stamps actual_completion_date with the same instant as updated_at whenever the status is
// "completed".
void update_processing_status(DatabaseService& service, const std::string& processing_id,
                              const std::string& status,
                              std::optional<double> actual_output_quantity);

// The farm's runs, newest first.
nlohmann::ordered_json get_processing_by_farm(DatabaseService& service, const std::string& farm_id);

}  // namespace data
