// How an account is found by its e-mail: trimmed and compared without regard to ASCII case, so
// "OWNER@F.GH " and "owner@f.gh" name one account. Two look-alikes made before this rule keep
// signing in: the one whose address matches exactly is found first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace bridge {
class Connection;
}

namespace data {

inline constexpr char kEmailTaken[] = "An account with this email already exists";

// Surrounding white space dropped: how an address is stored.
std::string trimmed_email(std::string_view email);

// Surrounding white space dropped and ASCII letters lower-cased.
std::string normalised_email(std::string_view email);

// The users row (the listed columns, a comma-separated SELECT list) of the account with this
// e-mail: an exact match first, else the oldest whose normalised address is the same; or null.
nlohmann::ordered_json user_row_by_email(bridge::Connection& db, std::string_view email,
                                         std::string_view columns);

// True when an account other than `except_id` has an address that normalises alike.
bool email_taken(bridge::Connection& db, std::string_view email,
                 const std::optional<std::string>& except_id = std::nullopt);

}  // namespace data
