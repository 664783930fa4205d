/*
 * Manages which account holds which role on a farm, through the farm_permissions rows that link
 * the two. The writing operations first resolve the signed-in account and its role on the farm,
 * then check what that role allows, and write inside a transaction that is committed last.
 * Withdrawing clears is_active and keeps the row, so a later grant revives that row instead of
 * adding a second one. The single-purpose operations and the whole-record save share their
 * checking helpers, so a rule changed in a helper changes for both.
 */
#include "data/farms/people.h"

#include <algorithm>
#include <stdexcept>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/access/farm_scope.h"
#include "data/access/rights.h"
#include "data/access/session.h"
#include "data/accounts/account_email.h"
#include "data/accounts/password.h"
#include "data/api_support.h"
#include "data/database_service.h"
#include "data/farms/farms.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Activity outranks role in the order: a withdrawn OWNER is listed after an active VIEWER. The
// inner join leaves out a permission whose user row does not exist.
constexpr char kPeopleSql[] =
    "SELECT u.id AS user_id, u.full_name, u.email, fp.permission_type, fp.granted_at, "
    "fp.is_active FROM farm_permissions fp JOIN users u ON u.id = fp.user_id "
    "WHERE fp.farm_id = $1 "
    "ORDER BY fp.is_active DESC, CASE fp.permission_type WHEN 'OWNER' THEN 0 "
    "WHEN 'MANAGER' THEN 1 WHEN 'WORKER' THEN 2 ELSE 3 END, u.full_name COLLATE NOCASE, u.email";
// Selects the same columns as kPeopleSql, so the person returned after a grant has the shape of a
// list entry. Keep the two in step.
constexpr char kPersonSql[] =
    "SELECT u.id AS user_id, u.full_name, u.email, fp.permission_type, fp.granted_at, "
    "fp.is_active FROM farm_permissions fp JOIN users u ON u.id = fp.user_id "
    "WHERE fp.farm_id = $1 AND fp.user_id = $2";
constexpr char kActiveRoleSql[] =
    "SELECT permission_type FROM farm_permissions "
    "WHERE farm_id = $1 AND user_id = $2 AND is_active = 1";
// Matches withdrawn rows too, unlike kActiveRoleSql; that is how a first grant is told from a
// renewed one.
constexpr char kAnyRowSql[] =
    "SELECT id, is_active FROM farm_permissions WHERE farm_id = $1 AND user_id = $2";
constexpr char kOwnerCountSql[] =
    "SELECT COUNT(*) AS owners FROM farm_permissions "
    "WHERE farm_id = $1 AND permission_type = 'OWNER' AND is_active = 1";
constexpr char kInsertPermissionSql[] =
    "INSERT INTO farm_permissions (id, farm_id, user_id, permission_type, granted_at, is_active) "
    "VALUES ($1, $2, $3, $4, $5, 1)";
// The row keeps its id, while granted_at moves to the time of the new grant.
constexpr char kRegrantSql[] =
    "UPDATE farm_permissions SET permission_type = $1, granted_at = $2, is_active = 1 "
    "WHERE farm_id = $3 AND user_id = $4";
// Leaves granted_at alone and does not test is_active, so callers must first confirm that the
// person has an active role; otherwise a withdrawn row would change its role unnoticed.
constexpr char kSetRoleSql[] =
    "UPDATE farm_permissions SET permission_type = $1 WHERE farm_id = $2 AND user_id = $3";
constexpr char kWithdrawSql[] =
    "UPDATE farm_permissions SET is_active = 0 WHERE farm_id = $1 AND user_id = $2";
constexpr char kSetOwnerSql[] = "UPDATE farms SET owner_id = $1, updated_at = $2 WHERE id = $3";
// Five values fill eight columns: $5 serves both created_at and updated_at, and the language and
// the must_change_password flag are fixed.
constexpr char kInsertUserSql[] =
    "INSERT INTO users (id, email, full_name, language_pref, password_hash, created_at, "
    "updated_at, must_change_password) VALUES ($1, $2, $3, 'en', $4, $5, $5, 1)";

// For "  ann " the first kept position is 2 and the last is 4, so 4 - 2 + 1 = 3 characters remain.
// Text of whitespace alone gives an empty string, which callers can test for.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The active role of `user_id` on the farm, or empty without one.
std::string active_role(bridge::Connection& db, const std::string& farm_id,
                        const std::string& user_id) {
  // A row whose permission_type is not text counts as no role, the same as no row.
  const auto row = api::first_or_null(db.select(kActiveRoleSql, json::array({farm_id, user_id})));
  return row.is_object() && row["permission_type"].is_string()
             ? row["permission_type"].get<std::string>()
             : std::string();
}

// The signed-in account and its role here; the guard let it in, so it has one.
std::pair<std::string, std::string> actor(bridge::Connection& db, const std::string& farm_id) {
  const auto user_id = signed_in_user_id(db);
  if (!user_id) throw std::runtime_error(kNotAllowed);
  std::string role = active_role(db, farm_id, *user_id);
  // Without an active role the caller is told that the farm was not found, not that a right is
  // missing.
  if (role.empty()) throw std::runtime_error(kFarmNotFound);
  return {*user_id, role};
}

// The role must be one that can be given at all, and one within the actor's reach. The first
// failure is reported as a bad argument, the second as a refusal.
void require_grantable(const std::string& actor_role, const std::string& role) {
  if (!is_grantable_role(role)) throw std::invalid_argument(kUnknownRole);
  if (!may_manage(actor_role, role)) throw std::runtime_error(kRoleRefused);
}

// COUNT(*) without grouping yields one row even when nothing matches, so [0] exists and the result
// is then 0.
int active_owners(bridge::Connection& db, const std::string& farm_id) {
  return db.select(kOwnerCountSql, json::array({farm_id}))[0]["owners"].get<int>();
}

// Refuses what would leave the farm without an owner, then what the actor may not touch.
void require_may_change(bridge::Connection& db, const std::string& farm_id,
                        const std::string& actor_role, const std::string& target_role) {
  if (target_role.empty()) throw std::runtime_error(kNoAccessToChange);
  // With one active owner the count is 1 and the change is refused, whoever asks; with two it is 2
  // and the role comparison below decides. This test comes first, so a manager who targets the
  // only owner gets the last-owner message.
  if (target_role == kOwnerRole && active_owners(db, farm_id) <= 1) {
    throw std::runtime_error(kLastOwner);
  }
  if (!may_manage(actor_role, target_role)) throw std::runtime_error(kRoleRefused);
}

ordered_json person(bridge::Connection& db, const std::string& farm_id,
                    const std::string& user_id) {
  return api::first_or_null(db.select(kPersonSql, json::array({farm_id, user_id})));
}

// Gives `user_id` the role: a new row, or the existing (withdrawn) one made active again.
void give_role(DatabaseService& service, bridge::Connection& db, const std::string& farm_id,
               const std::string& user_id, const std::string& role, const std::string& now) {
  // The lookup ignores is_active, which separates three cases: no row is inserted, a withdrawn row
  // is revived, and an active one is refused. It runs inside the caller's transaction, so a throw
  // here also keeps the caller's earlier writes from being committed.
  const auto existing = api::first_or_null(db.select(kAnyRowSql, json::array({farm_id, user_id})));
  if (!existing.is_object()) {
    db.execute(kInsertPermissionSql,
               json::array({service.generate_id(), farm_id, user_id, role, now}));
    return;
  }
  if (existing["is_active"] == 1) throw std::runtime_error(kAlreadyHasAccess);
  db.execute(kRegrantSql, json::array({role, now, farm_id, user_id}));
}

}  // namespace

ordered_json list_farm_people(DatabaseService& service, const std::string& farm_id) {
  auto db = service.getDatabase();
  return db->select(kPeopleSql, json::array({farm_id}));
}

ordered_json grant_farm_access(DatabaseService& service, const std::string& farm_id,
                               const std::string& email, const std::string& role) {
  auto lease = service.getDatabase();
  bridge::Connection& db = *lease;
  const auto [actor_id, actor_role] = actor(db, farm_id);
  require_grantable(actor_role, role);
  // The address is trimmed here just as create_farm_account trims it before storing, so stray
  // spaces around it do not prevent a match.
  const auto user = user_row_by_email(db, trimmed(email), "id");
  if (!user.is_object()) throw std::runtime_error(kNoSuchAccount);
  const std::string user_id = user["id"].get<std::string>();
  bridge::Transaction transaction(db);
  give_role(service, db, farm_id, user_id, role, DatabaseService::now_iso());
  transaction.commit();
  return person(db, farm_id, user_id);
}

ordered_json create_farm_account(DatabaseService& service, const std::string& farm_id,
                                 const std::string& full_name, const std::string& email,
                                 const std::string& password, const std::string& role) {
  const std::string name = trimmed(full_name);
  const std::string address = trimmed(email);
  if (name.empty()) throw std::invalid_argument("Enter the person's name");
  if (address.empty() || address.find('@') == std::string::npos) {
    throw std::invalid_argument("Enter a valid e-mail address");
  }
  // The password is used exactly as given, without the trimming that name and e-mail get. The text
  // of the unmet requirement becomes the error message.
  if (auto broken = password::requirement_error(password)) throw std::invalid_argument(*broken);
  auto lease = service.getDatabase();
  bridge::Connection& db = *lease;
  const auto [actor_id, actor_role] = actor(db, farm_id);
  require_grantable(actor_role, role);
  if (email_taken(db, address)) throw std::runtime_error(kEmailTaken);
  // Hashed before the transaction opens, so the transaction does not stay open during that work.
  const std::string hash = password::hash(password);
  const std::string user_id = DatabaseService::random_uuid();
  // One instant serves the account's created_at and updated_at and the permission's granted_at.
  const std::string now = DatabaseService::now_iso();
  // Without a shared transaction, a failure in give_role would leave an account with no role on
  // the farm, and its e-mail address already in use.
  bridge::Transaction transaction(db);
  db.execute(kInsertUserSql, json::array({user_id, address, name, hash, now}));
  give_role(service, db, farm_id, user_id, role, now);
  transaction.commit();
  return person(db, farm_id, user_id);
}

void change_farm_access(DatabaseService& service, const std::string& farm_id,
                        const std::string& user_id, const std::string& role) {
  auto lease = service.getDatabase();
  bridge::Connection& db = *lease;
  const auto [actor_id, actor_role] = actor(db, farm_id);
  bridge::Transaction transaction(db);
  // Both ends of the change are checked: the role held now and the role asked for. A manager who
  // tries to raise a WORKER to MANAGER passes the first check but fails the second, since a
  // manager may only handle roles below its own.
  require_may_change(db, farm_id, actor_role, active_role(db, farm_id, user_id));
  require_grantable(actor_role, role);
  db.execute(kSetRoleSql, json::array({role, farm_id, user_id}));
  transaction.commit();
}

void withdraw_farm_access(DatabaseService& service, const std::string& farm_id,
                          const std::string& user_id) {
  auto lease = service.getDatabase();
  bridge::Connection& db = *lease;
  const auto [actor_id, actor_role] = actor(db, farm_id);
  bridge::Transaction transaction(db);
  // Only the present role matters here, since no new one is given. Someone without active access
  // is refused, whereas save_farm_permission lets the same case pass without a change.
  require_may_change(db, farm_id, actor_role, active_role(db, farm_id, user_id));
  db.execute(kWithdrawSql, json::array({farm_id, user_id}));
  transaction.commit();
}

// Compares the submitted record with the present state and takes one of four paths: withdraw, do
// nothing, grant or change. The early returns leave the transaction uncommitted, which loses
// nothing because no write has happened by then.
void save_farm_permission(DatabaseService& service, const FarmPermission& permission) {
  auto lease = service.getDatabase();
  bridge::Connection& db = *lease;
  const std::string& farm_id = permission.farm_id;
  const std::string& user_id = permission.user_id;
  const auto [actor_id, actor_role] = actor(db, farm_id);
  bridge::Transaction transaction(db);
  const auto existing = api::first_or_null(db.select(kAnyRowSql, json::array({farm_id, user_id})));
  // Empty means no access at present, whether the row is withdrawn or does not exist. A withdrawn
  // WORKER row submitted as an active WORKER therefore gives "" here and goes to the grant path,
  // not to "nothing changes".
  const std::string current =
      existing.is_object() && existing["is_active"] == 1 ? active_role(db, farm_id, user_id) : "";
  if (!permission.is_active) {
    // Withdraw, as withdrawFarmAccess does; a row already withdrawn (or none) stays as it is.
    if (current.empty()) return;
    require_may_change(db, farm_id, actor_role, current);
    db.execute(kWithdrawSql, json::array({farm_id, user_id}));
  } else if (current == permission.permission_type) {
    return;  // nothing changes
  } else if (current.empty()) {
    // Grant, as grantFarmAccess does, to an existing account.
    require_grantable(actor_role, permission.permission_type);
    // The record carries a user id, not an e-mail address to look up, so the account's existence
    // is confirmed before a permission row can be written for it.
    if (db.select("SELECT id FROM users WHERE id = $1", json::array({user_id})).empty()) {
      throw std::runtime_error(kNoSuchAccount);
    }
    give_role(service, db, farm_id, user_id, permission.permission_type,
              DatabaseService::now_iso());
  } else {
    // Change, as changeFarmAccess does: never to or from the last owner, never to OWNER.
    require_may_change(db, farm_id, actor_role, current);
    require_grantable(actor_role, permission.permission_type);
    db.execute(kSetRoleSql, json::array({permission.permission_type, farm_id, user_id}));
  }
  transaction.commit();
}

void transfer_farm_ownership(DatabaseService& service, const std::string& farm_id,
                             const std::string& user_id) {
  auto lease = service.getDatabase();
  bridge::Connection& db = *lease;
  const auto [actor_id, actor_role] = actor(db, farm_id);
  if (actor_role != kOwnerRole) throw std::runtime_error(kRoleRefused);
  // The two role updates below would hit the same row, setting OWNER and then MANAGER, and a sole
  // owner would leave the farm with none.
  if (user_id == actor_id) throw std::runtime_error(kHandOverToSelf);
  bridge::Transaction transaction(db);
  // kSetRoleSql only updates an existing row, so for a person without one it would change nothing
  // while the actor still lost ownership. A withdrawn person is refused too.
  if (active_role(db, farm_id, user_id).empty()) throw std::runtime_error(kNoAccessToChange);
  const std::string now = DatabaseService::now_iso();
  // The new owner is raised before the old one is lowered, so an owner exists at each step.
  // farms.owner_id is a second record of ownership and has to move in the same transaction.
  db.execute(kSetRoleSql, json::array({kOwnerRole, farm_id, user_id}));
  db.execute(kSetRoleSql, json::array({kManagerRole, farm_id, actor_id}));
  db.execute(kSetOwnerSql, json::array({user_id, now, farm_id}));
  transaction.commit();
}

}  // namespace data
