/*
 * Sets up the change_log table and the triggers that fill it. ensure_change_log creates the table,
 * then runs trigger_sql for each pairing of kLogged and kEvents: three tables by three events,
 * nine triggers. The statements are all IF NOT EXISTS, so an edited trigger body does not reach a
 * database that already has a trigger of that name.
 */
#include "schema/change_log.h"

#include <string>

#include "bridge/connection.h"

namespace schema {
namespace {

constexpr char kCreateTableSql[] = R"(CREATE TABLE IF NOT EXISTS change_log (
  id INTEGER PRIMARY KEY,
  farm_id TEXT,
  table_name TEXT NOT NULL,
  record_id TEXT NOT NULL,
  action TEXT NOT NULL CHECK (action IN ('created', 'updated', 'deleted')),
  user_id TEXT,
  changed_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_change_log_record ON change_log (record_id, id);)";

struct Logged {
  const char* table;
  const char* farm_column;
};

// The tables whose pages show who changed them; each has id and farm_id.
constexpr Logged kLogged[] = {{"tasks", "farm_id"}, {"inventory", "farm_id"}, {"sales", "farm_id"}};

struct Event {
  const char* when;    // INSERT, UPDATE, DELETE
  const char* action;  // what change_log calls it
  // OLD for DELETE, which has no NEW row in SQLite.
  const char* row;     // NEW or OLD
};

constexpr Event kEvents[] = {
    {"INSERT", "created", "NEW"}, {"UPDATE", "updated", "NEW"}, {"DELETE", "deleted", "OLD"}};

// For tasks and UPDATE this makes change_log_tasks_updated, which logs NEW.farm_id, 'tasks',
// NEW.id and 'updated'. When no account holds a token the subquery gives NULL, which user_id
// allows.
std::string trigger_sql(const Logged& logged, const Event& event) {
  const std::string table = logged.table;
  const std::string row = event.row;
  return "CREATE TRIGGER IF NOT EXISTS change_log_" + table + "_" + event.action + " AFTER " +
         event.when + " ON " + table +
         " BEGIN INSERT INTO change_log (farm_id, table_name, record_id, action, user_id, "
         "changed_at) VALUES (" +
         row + "." + logged.farm_column + ", '" + table + "', " + row + ".id, '" + event.action +
         "', (SELECT id FROM users WHERE token IS NOT NULL LIMIT 1), "
         "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')); END;";
}

}  // namespace

void ensure_change_log(bridge::Connection& connection) {
  connection.exec_script(kCreateTableSql);
  for (const Logged& logged : kLogged) {
    for (const Event& event : kEvents) connection.exec_script(trigger_sql(logged, event));
  }
}

}  // namespace schema
