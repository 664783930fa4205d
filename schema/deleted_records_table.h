// The table behind "Recently deleted": one row per delete, holding every row the delete removed
// and every link it emptied, so the delete can be undone for thirty days.
#pragma once

namespace bridge {
class Connection;
}

namespace schema {

// How long an entry is kept, as an SQLite date modifier.
inline constexpr char kDeletedRecordsKeep[] = "-30 days";

// The table and its farm index; a schema step.
extern const char kCreateDeletedRecordsSql[];

// Drops entries older than the keep period: every start, through the deleted_at index. Never
// throws: a failure is logged and the next start tries again.
void purge_deleted_records(bridge::Connection& connection);

}  // namespace schema
