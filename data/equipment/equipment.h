// Equipment: the farm's machines and systems with their value, running hours and maintenance
// dates. The operator is a copy of a worker's name (or "Unassigned"), never a reference.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// The farm's equipment, newest first.
nlohmann::ordered_json get_equipment_by_farm(DatabaseService& service, const std::string& farm_id);

// Inserts `equipment` (name and type required; absent or empty texts stored as empty text, status
// "operational", condition "good", amounts and hours 0) and returns the stored row. Throws
// std::invalid_argument for a blank name, a field that is not a column or a value of the wrong
// kind.
nlohmann::ordered_json create_equipment(DatabaseService& service, const std::string& farm_id,
                                        const nlohmann::json& equipment);

// Partial update of the fields present in `changes` (column names of equipment), moving
// updated_at. Throws on a field that is not a column; runs nothing when no field is left.
void update_equipment(DatabaseService& service, const std::string& equipment_id,
                      const nlohmann::json& changes);

// Returns the id of its "Recently deleted" entry.
std::string delete_equipment(DatabaseService& service, const std::string& equipment_id);

}  // namespace data
