// What any new password must meet, wherever it is set: at least 8 characters and not one of the
// passwords people pick most often. Accounts made before these rules keep signing in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace data::password {

inline constexpr char kTooShort[] = "Password must be at least 8 characters long";
inline constexpr char kTooCommon[] = "This password is too common. Please choose another.";

// True when the password, lower-cased, is on the embedded list of common passwords
// (common_passwords.h: Debian's zxcvbn list of the 30,000 most common).
bool is_common_password(std::string_view password);

// The first rule the password breaks, as its user-facing text, or nullopt.
std::optional<std::string> new_password_error(std::string_view password);

}  // namespace data::password
