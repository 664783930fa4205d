// Columns the shared farm needs: users.must_change_password, set on an account someone else made
// with a first password. Idempotent; runs with the other runtime upgrades.
#pragma once

namespace bridge {
class Connection;
}

namespace schema {

void add_people_columns(bridge::Connection& connection);

}  // namespace schema
