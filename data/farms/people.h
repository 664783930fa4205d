// Who may use a farm: the people holding a permission on it, granting an account of this computer a
// role (or making a new account for it), changing and withdrawing that role, and handing the farm
// over to another owner. The acting account is the signed-in one; the guard lets MANAGER and up in,
// and these operations hold a manager to the roles below its own. Withdrawn rows stay (inactive).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

inline constexpr char kNoSuchAccount[] = "No account with this e-mail on this computer";
inline constexpr char kAlreadyHasAccess[] = "This account already has access to this farm";
inline constexpr char kNoAccessToChange[] = "This person has no access to this farm";
inline constexpr char kUnknownRole[] = "Choose a role: MANAGER, WORKER or VIEWER";
inline constexpr char kLastOwner[] =
    "A farm keeps at least one owner: hand ownership over before removing this one";
inline constexpr char kHandOverToSelf[] = "Choose another person with access to this farm";

// Everyone who holds or held a permission on the farm: user_id, full_name, email, permission_type,
// granted_at, is_active. Active first, then by role (owner first) and name.
nlohmann::ordered_json list_farm_people(DatabaseService& service, const std::string& farm_id);

// Gives an existing account (by e-mail) the role, or gives a withdrawn one its access back.
// Returns the person's row as listed.
nlohmann::ordered_json grant_farm_access(DatabaseService& service, const std::string& farm_id,
                                         const std::string& email, const std::string& role);

// Makes an account (name, e-mail, first password under the account password rules, to be changed
// at its first sign-in) and gives it the role, both or neither. Does not sign it in.
nlohmann::ordered_json create_farm_account(DatabaseService& service, const std::string& farm_id,
                                           const std::string& full_name, const std::string& email,
                                           const std::string& password, const std::string& role);

void change_farm_access(DatabaseService& service, const std::string& farm_id,
                        const std::string& user_id, const std::string& role);

void withdraw_farm_access(DatabaseService& service, const std::string& farm_id,
                          const std::string& user_id);

// The whole-row write of a permission ({id, farm_id, user_id, permission_type, is_active, ...}),
// held to the rules of the operations above for the signed-in account: a new active row grants
// (grantable roles within the actor's own), a changed role changes, is_active false withdraws; a
// manager touches only roles below its own, OWNER is never given (only handed over) and the last
// owner stays. The row's id and granted_at are never taken from the record; nothing is deleted.
struct FarmPermission;
void save_farm_permission(DatabaseService& service, const FarmPermission& permission);

// The account becomes the farm's owner and the signed-in owner its manager, in one transaction.
void transfer_farm_ownership(DatabaseService& service, const std::string& farm_id,
                             const std::string& user_id);

}  // namespace data
