/*
 * Stores farms and the permission rows through which users reach them. Creation runs its name
 * check, then writes the farm and its OWNER row in one transaction; updates check the edit right,
 * the name and the type change before writing. save_farm chooses between those two paths by
 * whether the id exists, so both entry points obey the same rules. Listing and inserting first use
 * SQL that names farm_type and fall back to SQL without it.
 */
#include "data/farms/farms.h"

#include <exception>
#include <stdexcept>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "core/log.h"
#include "data/access/session.h"
#include "data/api_support.h"
#include "data/database_service.h"
#include "data/farms/farm_kinds.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Absent and empty text both become NULL, so a cleared location is stored the same way as one
// never given.
json text_or_null(const std::optional<std::string>& text) {
  return text && !text->empty() ? json(*text) : json(nullptr);
}

// Turns the empty optional that text_field gives into an error naming the field, so the Farm and
// FarmPermission builders can use the text directly.
std::string required_text(const json& record, std::string_view name) {
  auto text = api::text_field(record, name);
  if (!text) {
    throw std::invalid_argument("invalid value for " + std::string(name) + ": expected text");
  }
  return *text;
}

// Inserts only: a farm row is never replaced (REPLACE would delete it, and ON DELETE CASCADE
// every record of the farm with it).
constexpr char kInsertFarmSql[] =
    "INSERT INTO farms (id, name, location, description, farm_type, owner_id, "
    "created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)";
// Without farm_type the later parameters move down by one: owner_id is $5 here but $6 above. The
// two argument arrays in save_farm_on must follow their own statement.
constexpr char kInsertLegacyFarmSql[] =
    "INSERT INTO farms (id, name, location, description, owner_id, created_at, "
    "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7)";
constexpr char kFarmExistsSql[] = "SELECT id FROM farms WHERE id = $1";

// Writes without opening a transaction; create_farm_with_id supplies one, so the farm and its
// permission commit together.
void save_farm_on(bridge::Connection& db, const Farm& farm) {
  // Stays outside the try below: thrown inside it, this error would be caught and lead to the
  // legacy insert.
  if (!db.select(kFarmExistsSql, json::array({farm.id})).empty()) {
    throw std::runtime_error("A farm with this id already exists");
  }
  try {
    db.execute(kInsertFarmSql,
               json::array({farm.id, farm.name, text_or_null(farm.location),
                            text_or_null(farm.description), api::nullable(farm.farm_type),
                            farm.owner_id, farm.created_at, farm.updated_at}));
  } catch (const std::exception&) {
    logging::warn("farm_type column not found, falling back to legacy insert");
    // An exception from this second insert is not caught, so it leaves create_farm_with_id before
    // the commit.
    db.execute(kInsertLegacyFarmSql, json::array({farm.id, farm.name, text_or_null(farm.location),
                                                  text_or_null(farm.description), farm.owner_id,
                                                  farm.created_at, farm.updated_at}));
  }
}

constexpr char kInsertPermissionSql[] =
    "INSERT INTO farm_permissions (id, farm_id, user_id, permission_type, granted_at, "
    "is_active) VALUES ($1, $2, $3, $4, $5, $6)";

void save_farm_permission_on(bridge::Connection& db, const FarmPermission& permission) {
  // The flag is written as 1 or 0 because the queries in this file test `is_active = 1`.
  db.execute(kInsertPermissionSql,
             json::array({permission.id, permission.farm_id, permission.user_id,
                          permission.permission_type, permission.granted_at,
                          permission.is_active ? 1 : 0}));
}

// The join makes active permissions the only way into the list: owner_id is not consulted, so an
// owner without an active permission row would not see the farm.
constexpr char kSelectFarmsForUserSql[] =
    "SELECT f.id, f.name, f.location, f.description, f.farm_type, f.created_at, f.updated_at, "
    "fp.id AS permission_id, fp.permission_type, fp.granted_at, fp.is_active "
    "FROM farms f JOIN farm_permissions fp ON f.id = fp.farm_id "
    "WHERE fp.user_id = $1 AND fp.is_active = 1 ORDER BY f.created_at DESC";
constexpr char kSelectLegacyFarmsForUserSql[] =
    "SELECT f.id, f.name, f.location, f.description, f.created_at, f.updated_at, "
    "fp.id AS permission_id, fp.permission_type, fp.granted_at, fp.is_active "
    "FROM farms f JOIN farm_permissions fp ON f.id = fp.farm_id "
    "WHERE fp.user_id = $1 AND fp.is_active = 1 ORDER BY f.created_at DESC";

// Legacy rows get farm_type where the current query has it, so both shapes match.
ordered_json with_default_farm_type(const ordered_json& rows) {
  // Rows are rebuilt key by key because ordered_json keeps insertion order: adding farm_type
  // afterwards would put it last instead of between description and created_at.
  ordered_json typed = ordered_json::array();
  for (const auto& row : rows) {
    ordered_json out = ordered_json::object();
    for (const auto& [key, value] : row.items()) {
      out[key] = value;
      if (key == "description") out["farm_type"] = kDefaultFarmType;
    }
    typed.push_back(std::move(out));
  }
  return typed;
}

// Any active permission counts here, whatever its type. A VIEWER of "North" therefore cannot
// create a farm called "North", though renaming an owned farm to it is allowed, since that check
// looks at OWNER rows only.
constexpr char kSelectAccessibleFarmByNameSql[] =
    "SELECT f.id FROM farms f JOIN farm_permissions fp ON f.id = fp.farm_id "
    "WHERE fp.user_id = $1 AND f.name = $2 AND fp.is_active = 1";

constexpr char kSelectEditPermissionSql[] =
    "SELECT fp.permission_type FROM farm_permissions fp "
    "WHERE fp.farm_id = $1 AND fp.user_id = $2 AND fp.is_active = 1 "
    "AND fp.permission_type IN ('OWNER', 'MANAGER')";

// Renames only collide with the other farms the user owns.
constexpr char kSelectOtherOwnedFarmByNameSql[] =
    "SELECT f.id FROM farms f JOIN farm_permissions fp ON f.id = fp.farm_id "
    "WHERE fp.user_id = $1 AND f.name = $2 AND f.id != $3 AND fp.is_active = 1 "
    "AND fp.permission_type = 'OWNER'";

constexpr char kUpdateFarmSql[] =
    "UPDATE farms SET name = $1, location = $2, description = $3, updated_at = $4 WHERE id = $5";
// Kept apart from the main update so that a change without a type never names farm_type, a column
// legacy tables lack.
constexpr char kUpdateFarmTypeSql[] = "UPDATE farms SET farm_type = $1 WHERE id = $2";

}  // namespace

std::string duplicate_farm_name_message(const std::string& name) {
  return "You already have a farm named \"" + name + "\". Farm names must be unique.";
}

bool can_edit_farm(bridge::Connection& db, const std::string& user_id, const std::string& farm_id) {
  return !db.select(kSelectEditPermissionSql, json::array({farm_id, user_id})).empty();
}

ordered_json to_json(const Farm& farm) {
  return ordered_json{{"id", farm.id},
                      {"name", farm.name},
                      {"location", api::nullable(farm.location)},
                      {"description", api::nullable(farm.description)},
                      {"farm_type", api::nullable(farm.farm_type)},
                      {"owner_id", farm.owner_id},
                      {"created_at", farm.created_at},
                      {"updated_at", farm.updated_at}};
}

Farm farm_from_json(const json& record) {
  if (!record.is_object()) throw std::invalid_argument("invalid farm: expected an object");
  return Farm{required_text(record, "id"),          required_text(record, "name"),
              api::text_field(record, "location"),  api::text_field(record, "description"),
              api::text_field(record, "farm_type"), required_text(record, "owner_id"),
              required_text(record, "created_at"),  required_text(record, "updated_at")};
}

FarmPermission farm_permission_from_json(const json& record) {
  if (!record.is_object()) throw std::invalid_argument("invalid permission: expected an object");
  // When is_active yields no value the permission is read as inactive, the opposite of the
  // struct's own default.
  return FarmPermission{
      required_text(record, "id"),         required_text(record, "farm_id"),
      required_text(record, "user_id"),    required_text(record, "permission_type"),
      required_text(record, "granted_at"), api::bool_field(record, "is_active").value_or(0) == 1};
}

// Looks up the account and the id first, then hands over to update_farm or create_farm_with_id,
// which make their own checks and take their own lease.
void save_farm(DatabaseService& service, const Farm& farm) {
  std::optional<std::string> user_id;
  bool exists = false;
  {
    // This lease ends with the block, before the function called next asks for one.
    auto lease = service.getDatabase();
    user_id = signed_in_user_id(*lease);
    exists = !lease->select(kFarmExistsSql, json::array({farm.id})).empty();
  }
  if (!user_id) throw std::runtime_error(kNotAllowed);
  if (exists) {
    // What updateFarm may change, under its rules; owner_id and created_at are never written.
    update_farm(service, *user_id, farm.id, farm.name, farm.location, farm.description,
                farm.farm_type);
    return;
  }
  // A new farm belongs to the signed-in account, whatever owner_id the record names.
  create_farm_with_id(service, farm.id, *user_id, farm.name, farm.location, farm.description,
                      farm.farm_type.value_or(kDefaultFarmType));
}

// Both queries run on the same lease, and the fallback rows are reshaped so callers see one set of
// keys. If the legacy query fails too, its exception reaches the caller.
ordered_json get_farms_for_user(DatabaseService& service, const std::string& user_id) {
  auto lease = service.getDatabase();
  try {
    return lease->select(kSelectFarmsForUserSql, json::array({user_id}));
  } catch (const std::exception&) {
    logging::warn("farm_type column not found, falling back to legacy query");
    return with_default_farm_type(
        lease->select(kSelectLegacyFarmsForUserSql, json::array({user_id})));
  }
}

Farm create_farm(DatabaseService& service, const std::string& user_id, const std::string& name,
                 const std::optional<std::string>& location,
                 const std::optional<std::string>& description, const std::string& farm_type) {
  return create_farm_with_id(service, service.generate_id(), user_id, name, location, description,
                             farm_type);
}

// The name check comes before any write, and the returned Farm is the value built here, not a row
// read back.
Farm create_farm_with_id(DatabaseService& service, const std::string& farm_id,
                         const std::string& user_id, const std::string& name,
                         const std::optional<std::string>& location,
                         const std::optional<std::string>& description,
                         const std::string& farm_type) {
  auto lease = service.getDatabase();
  bridge::Connection& db = *lease;
  if (!db.select(kSelectAccessibleFarmByNameSql, json::array({user_id, name})).empty()) {
    throw std::runtime_error(duplicate_farm_name_message(name));
  }
  // One timestamp serves created_at, updated_at and granted_at, so a new farm's three times are
  // equal.
  const std::string now = DatabaseService::now_iso();
  Farm farm{farm_id, name, location, description, farm_type, user_id, now, now};
  FarmPermission owner{service.generate_id(), farm.id, user_id, "OWNER", now, true};
  // A farm without its OWNER row would be listed for nobody, so both land or neither does.
  bridge::Transaction transaction(db);
  save_farm_on(db, farm);
  save_farm_permission_on(db, owner);
  transaction.commit();
  return farm;
}

void update_farm(DatabaseService& service, const std::string& user_id, const std::string& farm_id,
                 const std::string& name, const std::optional<std::string>& location,
                 const std::optional<std::string>& description,
                 const std::optional<std::string>& farm_type) {
  auto lease = service.getDatabase();
  bridge::Connection& db = *lease;
  // The edit right is tested before the name, so a user without it gets the permission message
  // even when the name is also taken.
  if (!can_edit_farm(db, user_id, farm_id)) {
    throw std::runtime_error(kNoFarmEditPermission);
  }
  // The query leaves out this farm's own id; otherwise saving a new location under an unchanged
  // name would be refused as a duplicate.
  if (!db.select(kSelectOtherOwnedFarmByNameSql, json::array({user_id, name, farm_id})).empty()) {
    throw std::runtime_error(duplicate_farm_name_message(name));
  }
  bridge::Transaction transaction(db);
  // Sits inside the transaction so the counts and the write belong together, but outside the try
  // so its explanation reaches the caller instead of kFarmUpdateFailed. It is given the new name,
  // which is the one its messages show.
  if (farm_type) check_farm_type_change(db, farm_id, name, *farm_type);
  try {
    db.execute(kUpdateFarmSql, json::array({name, text_or_null(location), text_or_null(description),
                                            DatabaseService::now_iso(), farm_id}));
    // An absent type leaves the stored one as it is; it does not reset it to the default.
    if (farm_type) db.execute(kUpdateFarmTypeSql, json::array({*farm_type, farm_id}));
    transaction.commit();
  } catch (const std::exception& e) {
    // The underlying cause goes to the log only; the caller receives the fixed text meant for the
    // page. A failing commit is handled the same way.
    logging::error(std::string("Error updating farm: ") + e.what());
    throw std::runtime_error(kFarmUpdateFailed);
  }
}

}  // namespace data
