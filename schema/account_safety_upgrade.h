// The users columns behind password recovery and the request to change a weak password.
#pragma once

namespace bridge {
class Connection;
}

namespace schema {

// Adds users.must_change_password (INTEGER NOT NULL DEFAULT 0) and users.recovery_code_hash
// (TEXT) where missing.
void add_account_safety_columns(bridge::Connection& connection);

}  // namespace schema
