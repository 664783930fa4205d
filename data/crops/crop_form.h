// Reading the crop dialogs' form values the way every caller must store them: text trimmed with
// empty as NULL, numbers that may arrive typed as text, and zero or unreadable numbers as NULL.
// A value of the wrong kind (an object, a boolean) or an unknown key is refused with an error.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace data::crop_form {

// Throws std::invalid_argument "unknown field <key>" for a key outside `known`; `form` must be an
// object ("invalid <what>: expected an object" otherwise).
void check_keys(const nlohmann::json& form, std::string_view what,
                std::initializer_list<std::string_view> known);

// The text as given (absent or null -> nullopt).
std::optional<std::string> text(const nlohmann::json& form, std::string_view key);
// Trimmed; empty after trimming -> nullopt.
std::optional<std::string> trimmed(const nlohmann::json& form, std::string_view key);
std::string trim(std::string_view text);

// A number or numeric text; absent, empty, unreadable or non-finite -> nullopt.
std::optional<double> number(const nlohmann::json& form, std::string_view key);
// As number(), but zero also reads as nullopt.
std::optional<double> nonzero_number(const nlohmann::json& form, std::string_view key);
// As nonzero_number(), cut to its whole part first (an entered 90.7 is 90 days).
std::optional<long long> nonzero_integer(const nlohmann::json& form, std::string_view key);

// A quantity as people read it: 3, 2.5, 0.1 (shortest form, no exponent).
std::string plain_number(double value);

// True for a real calendar day written YYYY-MM-DD.
bool is_calendar_day(std::string_view text);

}  // namespace data::crop_form
