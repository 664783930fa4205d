// The table behind "Recently deleted": one row per delete, holding every row the delete removed
// and every link it emptied, so the delete can be undone for thirty days.
#pragma once

namespace bridge {
class Connection;
}

namespace schema {

// How long an entry is kept, as an SQLite date modifier.
inline constexpr char kDeletedRecordsKeep[] = "-30 days";

// Creates the table when missing and drops entries older than the keep period. Never throws: a
// failure is logged and retried on the next start.
void ensure_deleted_records(bridge::Connection& connection);

}  // namespace schema
