/*
 * Adds the two users columns one at a time, probing first because SQLite's ADD COLUMN has no IF
 * NOT EXISTS and fails on a name already there.
 */
#include "schema/account_safety_upgrade.h"

#include "bridge/connection.h"
#include "schema/table_probe.h"

namespace schema {

void add_account_safety_columns(bridge::Connection& connection) {
  struct Column {
    const char* name;
    const char* sql;
  };
  for (const Column& column :
       {Column{"must_change_password",
               "ALTER TABLE users ADD COLUMN must_change_password INTEGER NOT NULL DEFAULT 0"},
        Column{"recovery_code_hash", "ALTER TABLE users ADD COLUMN recovery_code_hash TEXT"}}) {
    if (!has_column(connection, "users", column.name)) connection.exec_script(column.sql);
  }
}

}  // namespace schema
