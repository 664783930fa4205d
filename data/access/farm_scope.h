// Which farm each data operation acts on, and what the signed-in account may do there. Every
// operation on the call channel is classified here; one left out is refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

inline constexpr char kFarmNotFound[] = "Farm not found";
inline constexpr char kRoleRefused[] = "Your role on this farm does not allow this";

// True when `operation` (the name after "plugin:data|") has a classification.
bool is_classified(std::string_view operation);
// True for the operations that act as no account (sign-in, sign-up, the session, host commands).
bool is_open_operation(std::string_view operation);
// Every classified operation, in name order: the rights table, for tests that must cover it all.
std::vector<std::string> classified_operations();

// Throws the refusal's text when the signed-in account may not make this call: "Not allowed" for
// another account named by argument (or an unclassified operation), "Farm not found" or
// "<Thing> not found" for a farm without the account's active permission or a record of such a
// farm, kRoleRefused for a write its role does not allow. A record id that names no record passes,
// so the operation answers it in its own words.
void check_call(DatabaseService& service, std::string_view operation, const nlohmann::json& args);

}  // namespace data
