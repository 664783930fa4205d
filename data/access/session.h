// Who acts on the call channel: the account whose users row holds the session token. Only a
// password just accepted (or an account just made) in this process may start a session, so no
// caller makes itself another account by naming its id.
#pragma once

#include <optional>
#include <string>

namespace bridge {
class Connection;
}

namespace data {

class DatabaseService;

inline constexpr char kNotAllowed[] = "Not allowed";

// The signed-in account's id, if any.
std::optional<std::string> signed_in_user_id(bridge::Connection& db);

// Records that `user_id` has just proved its password (or was just made) on this service.
void grant_sign_in(const DatabaseService& service, const std::string& user_id);
// True, once, when `user_id` holds a fresh grant on this service; the grant is spent either way
// when it names this account.
bool take_sign_in(const DatabaseService& service, const std::string& user_id);
// True while `user_id` holds a fresh grant on this service, which stays unspent: the one account
// a signed-out caller may look up (its own, right after its password was accepted).
bool holds_sign_in(const DatabaseService& service, const std::string& user_id);

}  // namespace data
