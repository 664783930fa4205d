// The one-time code that lets a person who forgot the password set a new one. It is shown once
// and stored only as a password hash; using it spends it, and the next sign-in hands out another.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// Sixteen characters of an alphabet without look-alikes (80 random bits), in groups of four.
std::string make_recovery_code();

// The code as stored and compared: separators and spaces dropped, letters upper-cased, and the
// look-alikes O, I and L read as 0, 1 and 1, so a code copied by hand still matches.
std::string normalise_recovery_code(std::string_view code);

// Sets `new_password` on the account with `email` when `code` is its unspent recovery code, and
// spends the code; also clears the request to change the password and ends the account's
// session. Throws the broken password rule, or "Email or recovery code is incorrect" for an
// unknown email, an account without a code or a wrong code, each after a full hash check.
void reset_password_with_recovery_code(DatabaseService& service, const std::string& email,
                                       std::string_view code, std::string_view new_password);

// For the signed-in account: {"must_change_password": bool, "recovery_code": text or null}. The
// code is a fresh one, stored as a hash, when the account holds none (made before codes
// existed, or its code was spent); otherwise null. Throws "Not allowed" when nobody is signed in.
nlohmann::ordered_json take_account_notices(DatabaseService& service);

}  // namespace data
