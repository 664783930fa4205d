// Livestock: the animal register of a farm, one row of `livestocks` per animal. No operation here
// checks permissions or the farm's type.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// The farm's animals, newest first.
nlohmann::ordered_json get_livestock_by_farm(DatabaseService& service, const std::string& farm_id);

// Inserts the animal and returns the stored row. Empty or absent text is stored as NULL except
// where a default applies (acquisition today, "purchased", "kg", "healthy", "up_to_date"); absent
// weight and production figures are 0. Throws std::invalid_argument on a key that is not a column
// of the table or a value of the wrong kind.
nlohmann::ordered_json create_livestock(DatabaseService& service, const std::string& farm_id,
                                        const nlohmann::json& animal);

// Partial update of the columns present in `changes` (null clears), moving updated_at. Throws on a
// key that is not a column; runs nothing when no key is left.
void update_livestock(DatabaseService& service, const std::string& animal_id,
                      const nlohmann::json& changes);

// Returns the id of its "Recently deleted" entry.
std::string delete_livestock(DatabaseService& service, const std::string& animal_id);

}  // namespace data
