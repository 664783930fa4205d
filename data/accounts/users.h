// Local accounts: users rows, password checks and session tokens.
//
// User rows are JSON objects with exactly the columns id, email, full_name, language_pref,
// token, created_at, updated_at: the password hash never leaves this module. Emails match exactly
// (case-sensitive, no trimming) and passwords are used exactly as typed.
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

// INSERT OR REPLACE of the record's eight columns; empty token or password_hash become NULL.
// A password_hash must be in a stored form (password::is_stored_form).
void save_user(DatabaseService& service, const nlohmann::json& user);
// The row, or null.
nlohmann::ordered_json get_user_by_email(DatabaseService& service, const std::string& email);
// A row holding a session token, or null.
nlohmann::ordered_json get_current_user(DatabaseService& service);
void clear_user_tokens(DatabaseService& service);
// Stores the record with a freshly derived hash of `password` in password_hash. Setting a password
// (here, in create_user_if_not_exists and in create_local_user) throws the first broken rule of
// password_strength.h.
void save_user_with_password(DatabaseService& service, nlohmann::json user,
                             std::string_view password);
// Sets token (and, when given, password_hash as passed) of the account with `email`. Throws for
// a hash in no stored form (plaintext, say).
void update_user_auth(DatabaseService& service, const std::string& email, const std::string& token,
                      const std::optional<std::string>& password_hash);
// Does nothing when the email is taken.
void create_user_if_not_exists(DatabaseService& service, const nlohmann::json& user,
                               const std::optional<std::string>& password);
// False for an unknown email, an account without a hash or a wrong password, each as slow as the
// others. A match against an older form re-hashes the stored password in place; a match with a
// password today's rules refuse marks the account to change it (must_change_password).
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
