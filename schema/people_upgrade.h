// What a farm shared by several accounts needs: users.must_change_password (set on an account
// someone else made with a first password) and the change log of who changed what. Idempotent;
// runs with the other runtime upgrades.
#pragma once

namespace bridge {
class Connection;
}

namespace schema {

void upgrade_for_shared_farms(bridge::Connection& connection);

}  // namespace schema
