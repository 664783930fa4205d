// Indexes for the lists and lookups that grow with the years: each per-farm list is read by
// its farm in the order it is shown, each per-item or per-cycle history by its parent, so no
// screen sorts or scans a whole table. Applied after the other runtime upgrades.
#pragma once

namespace bridge {
class Connection;
}

namespace schema {

// CREATE INDEX IF NOT EXISTS for each; one that fails (table missing or of an older shape) is
// left for the next start. Never throws.
void create_list_indexes(bridge::Connection& connection);

}  // namespace schema
