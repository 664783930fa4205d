// Crop types: a farm's templates for its crops. They are never planted themselves; every crop
// cycle starts from one. The interface offers no delete.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// The farm's crop types, newest first.
nlohmann::ordered_json list_crop_types(DatabaseService& service, const std::string& farm_id);

// The row, or null.
nlohmann::ordered_json get_crop_type(DatabaseService& service, const std::string& crop_type_id);

// `form` holds the dialog's values under the column names (name, variety, category,
// typical_growing_days, typical_yield_per_unit, yield_unit, area_unit, notes). Texts are stored
// trimmed, empty as NULL; the two numbers may come as text and are NULL when empty, zero or not
// a number. Throws "Crop type name is required" for a blank name. Returns the stored row.
nlohmann::ordered_json create_crop_type(DatabaseService& service, const std::string& farm_id,
                                        const nlohmann::json& form);

// Same rules as create; renews updated_at. Throws "Crop type not found" when no row has the id.
nlohmann::ordered_json update_crop_type(DatabaseService& service, const std::string& crop_type_id,
                                        const nlohmann::json& form);

}  // namespace data
