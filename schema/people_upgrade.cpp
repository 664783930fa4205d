#include "schema/people_upgrade.h"

#include "schema/change_log.h"

namespace schema {

// The flag a created account's first password sets is added with the account safety columns.
void upgrade_for_shared_farms(bridge::Connection& connection) { ensure_change_log(connection); }

}  // namespace schema
