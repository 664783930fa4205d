// Local accounts: users rows, password checks and session tokens.
//
// User rows are JSON objects with exactly the columns id, email, full_name, language_pref,
// token, created_at, updated_at: the password hash never leaves this module. E-mails compare
// trimmed and without ASCII case (account_email.h); passwords are used exactly as typed. No write
// here replaces a row: a new account is an insert, an existing one an update of named columns.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// The legacy digest: SHA-256 of the UTF-8 bytes as 64 lowercase hex digits. Nothing new is
// stored in this form; see password.h.
std::string hash_password(std::string_view password);

// Updates the signed-in account's own row: e-mail (trimmed; one another account has, in any case,
// is refused), full_name and language_pref. Never its hashes or session. Another account's row, or
// nobody signed in: "Not allowed".
void save_user(DatabaseService& service, const nlohmann::json& user);
// The row, or null. Signed out, null for every account but the one whose password
// verify_user_credentials has just accepted (no account enumeration).
nlohmann::ordered_json get_user_by_email(DatabaseService& service, const std::string& email);
// A row holding a session token, or null.
nlohmann::ordered_json get_current_user(DatabaseService& service);
void clear_user_tokens(DatabaseService& service);
// As save_user, and sets the signed-in account's password to a fresh hash of `password`. Setting
// a password (here, in create_user_if_not_exists and in create_local_user) throws the first broken
// rule of password_strength.h.
void save_user_with_password(DatabaseService& service, nlohmann::json user,
                             std::string_view password);
// Sets token (and, when given, password_hash as passed) of the account with `email`. Throws for
// a hash in no stored form (plaintext, say).
void update_user_auth(DatabaseService& service, const std::string& email, const std::string& token,
                      const std::optional<std::string>& password_hash);
// Only creates an account (never signed in). An existing id ("Not allowed") or an e-mail another
// account has in any case ("An account with this email already exists") is refused; the signed-in
// account's own id or e-mail is answered unchanged.
void create_user_if_not_exists(DatabaseService& service, const nlohmann::json& user,
                               const std::optional<std::string>& password);
// False for an unknown email, an account without a hash or a wrong password, each as slow as the
// others; after repeated failures for the e-mail, throws the wait (attempts.h) without checking.
// A match against an older form re-hashes the stored password in place; a match with a password
// today's rules refuse marks the account to change it (must_change_password).
bool verify_user_credentials(DatabaseService& service, const std::string& email,
                             std::string_view password);
// The new, signed-in account's row (with its token) and its recovery code under "recovery_code",
// which is stored only as a hash; any other session ends. Throws the first broken new-password
// rule (password_strength.h) or "An account with this email already exists".
nlohmann::ordered_json create_local_user(DatabaseService& service, const std::string& email,
                                         std::string_view password, const std::string& full_name);
// A fresh token replacing the user's earlier one and ending every other account's session.
// Throws "Not allowed" unless verify_user_credentials just accepted this account's password,
// create_local_user just made it, or it is the account signed in.
std::string set_user_session_token(DatabaseService& service, const std::string& user_id);
// Throws "User not found", "Current password is incorrect" or the first broken password rule.
// Clears the request to change the password.
void change_user_password(DatabaseService& service, const std::string& user_id,
                          std::string_view current_password, std::string_view new_password);

}  // namespace data
