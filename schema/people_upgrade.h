// What a farm shared by several accounts needs: the change log of who changed what. Idempotent;
// runs with the other runtime upgrades, after the account columns.
#pragma once

namespace bridge {
class Connection;
}

namespace schema {

void upgrade_for_shared_farms(bridge::Connection& connection);

}  // namespace schema
