// Farm settings: one record per farm (currency, units, working hours, alerts, farm-type
// choices), created with fixed defaults on first read and edited by owners and managers.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// The farm's settings row as stored (switches 1/0), or null when it has none.
nlohmann::ordered_json get_farm_settings(DatabaseService& service, const std::string& farm_id);

// An insert of all 27 columns, or an update of the farm's row (one per farm) in place: its id,
// farm_id and created_at stay and no row is ever deleted; an id held by another farm's row is
// refused. Switches are stored 1/0; empty farm-type settings as NULL.
// Throws std::invalid_argument when a field has the wrong type.
void save_farm_settings(DatabaseService& service, const nlohmann::json& settings);

// The unit farm totals of area are shown in: the record's area_unit, else hectares for a metric
// farm and acres for an imperial one.
std::string farm_area_unit(const nlohmann::json& settings);

// Saves and returns a record of the defaults (switches true/false, farm-type settings null).
nlohmann::ordered_json create_farm_settings(DatabaseService& service, const std::string& farm_id);

// The stored row, or a freshly created default record when the farm has none.
nlohmann::ordered_json get_or_create_farm_settings(DatabaseService& service,
                                                   const std::string& farm_id);

// Overlays `changes` (a partial record; a present empty value empties that setting) on the
// farm's settings, keeping id, farm_id and created_at, and moves updated_at. Needs an active
// OWNER or MANAGER permission.
void update_farm_settings(DatabaseService& service, const std::string& user_id,
                          const std::string& farm_id, const nlohmann::json& changes);

inline constexpr char kNoFarmSettingsPermission[] =
    "You do not have permission to edit this farm settings.";

}  // namespace data
