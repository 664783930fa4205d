/*
 * Puts the account functions on the call channel: each entry pairs a method name and its arguments
 * with a lambda that unpacks the JSON, calls one function and answers with its result. No account
 * rule is decided here; refusals come as exceptions from the called functions, and none is caught
 * on the way. The handlers keep no state of their own between calls, so any order between them,
 * such as checking a password before asking for a token, is enforced by the functions they call.
 */
#include "data/accounts/recovery_code.h"
#include "data/accounts/users.h"
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/database_service.h"

namespace data {

void register_users_api(ipc::Dispatcher& dispatcher, DatabaseService& service) {
  using api::optional_arg;
  using api::required_arg;
  using ipc::ArgKind;
  using nlohmann::json;
  using nlohmann::ordered_json;
  // Each handler that needs the service holds only this pointer, so the service must live as long
  // as the dispatcher can still run them.
  DatabaseService* db = &service;

  api::add(dispatcher, "hashPassword", {required_arg("password")},
           [](const json& args) -> ordered_json {
             // Needs no database: the digest depends on the password alone, so this lambda
             // captures nothing.
             return hash_password(api::string_arg(args, "password"));
           });
  api::add(dispatcher, "saveUser", {required_arg("user", ArgKind::kObject)},
           [db](const json& args) -> ordered_json {
             save_user(*db, api::object_arg(args, "user"));
             // Becomes JSON null, the answer for functions that return void. The lambda's declared
             // return type makes the conversion; without it the lambda would return a nullptr_t.
             return nullptr;
           });
  api::add(dispatcher, "getUserByEmail", {required_arg("email")},
           [db](const json& args) -> ordered_json {
             return get_user_by_email(*db, api::string_arg(args, "email"));
           });
  api::add(dispatcher, "getCurrentUser", {},
           [db](const json&) -> ordered_json { return get_current_user(*db); });
  api::add(dispatcher, "clearUserTokens", {}, [db](const json&) -> ordered_json {
    clear_user_tokens(*db);
    return nullptr;
  });
  api::add(dispatcher, "saveUserWithPassword",
           {required_arg("user", ArgKind::kObject), required_arg("password")},
           [db](const json& args) -> ordered_json {
             save_user_with_password(*db, api::object_arg(args, "user"),
                                     api::string_arg(args, "password"));
             return nullptr;
           });
  api::add(dispatcher, "updateUserAuth",
           {required_arg("email"), required_arg("token"), optional_arg("passwordHash")},
           [db](const json& args) -> ordered_json {
             // A passwordHash left out arrives as an empty optional, and only the token is set.
             // Unlike saveUserWithPassword, this takes a finished hash, not the typed password.
             update_user_auth(*db, api::string_arg(args, "email"), api::string_arg(args, "token"),
                              api::optional_string_arg(args, "passwordHash"));
             return nullptr;
           });
  api::add(dispatcher, "createUserIfNotExists",
           {required_arg("user", ArgKind::kObject), optional_arg("password")},
           [db](const json& args) -> ordered_json {
             create_user_if_not_exists(*db, api::object_arg(args, "user"),
                                       api::optional_string_arg(args, "password"));
             return nullptr;
           });
  api::add(dispatcher, "verifyUserCredentials", {required_arg("email"), required_arg("password")},
           [db](const json& args) -> ordered_json {
             // A wrong password is an ordinary false, while the wait after repeated failures is
             // thrown, so a caller has to handle both. A true answer is also what lets
             // setUserSessionToken succeed next for that account.
             return verify_user_credentials(*db, api::string_arg(args, "email"),
                                            api::string_arg(args, "password"));
           });
  api::add(dispatcher, "createLocalUser",
           {required_arg("email"), required_arg("password"), required_arg("fullName")},
           [db](const json& args) -> ordered_json {
             // This answer is the one chance to show the recovery code, since only its hash is
             // kept.
             return create_local_user(*db, api::string_arg(args, "email"),
                                      api::string_arg(args, "password"),
                                      api::string_arg(args, "fullName"));
           });
  api::add(dispatcher, "setUserSessionToken", {required_arg("userId")},
           [db](const json& args) -> ordered_json {
             return set_user_session_token(*db, api::string_arg(args, "userId"));
           });
  api::add(dispatcher, "changeUserPassword",
           {required_arg("userId"), required_arg("currentPassword"), required_arg("newPassword")},
           [db](const json& args) -> ordered_json {
             // Both passwords are string views, so swapping them would still compile; keep current
             // before new.
             change_user_password(*db, api::string_arg(args, "userId"),
                                  api::string_arg(args, "currentPassword"),
                                  api::string_arg(args, "newPassword"));
             return nullptr;
           });
  // Account recovery.
  api::add(dispatcher, "resetPasswordWithRecoveryCode",
           {required_arg("email"), required_arg("recoveryCode"), required_arg("newPassword")},
           [db](const json& args) -> ordered_json {
             // Takes an e-mail and a recovery code where changeUserPassword takes a user id and
             // the current password.
             reset_password_with_recovery_code(*db, api::string_arg(args, "email"),
                                               api::string_arg(args, "recoveryCode"),
                                               api::string_arg(args, "newPassword"));
             return nullptr;
           });
  api::add(dispatcher, "takeAccountNotices", {},
           [db](const json&) -> ordered_json { return take_account_notices(*db); });
}

}  // namespace data
