// Indexes for the lists and lookups that grow with the years: each per-farm list is read by
// its farm in the order it is shown, each per-item or per-cycle history by its parent, so no
// screen sorts or scans a whole table.
#pragma once

namespace schema {

// One script of CREATE INDEX IF NOT EXISTS statements; a schema step.
extern const char kCreateListIndexesSql[];

}  // namespace schema
