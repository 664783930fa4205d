// Farms and the per-user permissions that give access to them: creation with the OWNER row,
// listing, renaming under the edit and name rules, and the fallbacks for databases whose farms
// table predates farm_type.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace bridge {
class Connection;
}

namespace data {

class DatabaseService;

inline constexpr char kDefaultFarmType[] = "crop";

// A farm as written. Absent optional text is NULL; empty text is also written as NULL.
struct Farm {
  std::string id;
  std::string name;
  std::optional<std::string> location;
  std::optional<std::string> description;
  std::optional<std::string> farm_type;  // NULL makes the typed insert fail and the legacy one run
  std::string owner_id;
  std::string created_at;
  std::string updated_at;
};

struct FarmPermission {
  std::string id;
  std::string farm_id;
  std::string user_id;
  std::string permission_type;  // OWNER, MANAGER, WORKER or VIEWER (the table checks it)
  std::string granted_at;
  bool is_active = true;
};

// Row shapes on the call channel, keys in column order.
nlohmann::ordered_json to_json(const Farm& farm);
// Throws std::invalid_argument naming the field when a value has the wrong type.
Farm farm_from_json(const nlohmann::json& record);
FarmPermission farm_permission_from_json(const nlohmann::json& record);

// The whole-row write of a farm, for the signed-in account (none: "Not allowed"). An existing farm
// is changed as update_farm changes it (name, location, description, type, under its rules);
// owner_id and created_at are never written, so ownership moves only by transferFarmOwnership. An
// unknown id makes a new farm owned by the signed-in account, as create_farm does. No row is
// ever replaced or deleted.
void save_farm(DatabaseService& service, const Farm& farm);

// The user's farms through active permissions, newest farm first, each with its permission
// columns (permission_id, permission_type, granted_at, is_active).
nlohmann::ordered_json get_farms_for_user(DatabaseService& service, const std::string& user_id);

// Writes the farm and its OWNER permission together. Refuses a name equal (case-sensitively) to
// any farm the user can reach through an active permission.
Farm create_farm(DatabaseService& service, const std::string& user_id, const std::string& name,
                 const std::optional<std::string>& location,
                 const std::optional<std::string>& description,
                 const std::string& farm_type = kDefaultFarmType);

// create_farm under a given id; refuses an id a farm already has.
Farm create_farm_with_id(DatabaseService& service, const std::string& farm_id,
                         const std::string& user_id, const std::string& name,
                         const std::optional<std::string>& location,
                         const std::optional<std::string>& description,
                         const std::string& farm_type = kDefaultFarmType);

// Needs an active OWNER or MANAGER permission; refuses a name held by another farm the user
// owns. Changes name, location, description and updated_at, and the type when `farm_type` is
// given (crop, livestock or mixed; a narrower type is refused while the farm has records of the
// kind it would drop), in one transaction.
void update_farm(DatabaseService& service, const std::string& user_id, const std::string& farm_id,
                 const std::string& name, const std::optional<std::string>& location,
                 const std::optional<std::string>& description,
                 const std::optional<std::string>& farm_type = std::nullopt);

// The whole-row write of a permission (people.cpp) follows the rules of grant, change and
// withdraw: see save_farm_permission in people.h.
void save_farm_permission(DatabaseService& service, const FarmPermission& permission);

// True when the user holds an active OWNER or MANAGER permission on the farm: the right to edit
// the farm and its settings.
bool can_edit_farm(bridge::Connection& db, const std::string& user_id, const std::string& farm_id);

// Texts the page shows.
inline constexpr char kNoFarmEditPermission[] = "You do not have permission to edit this farm.";
inline constexpr char kFarmUpdateFailed[] = "Failed to update farm in database.";
std::string duplicate_farm_name_message(const std::string& name);

}  // namespace data
