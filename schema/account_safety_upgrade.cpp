#include "schema/account_safety_upgrade.h"

#include <exception>
#include <string>
#include <string_view>

#include "bridge/connection.h"
#include "core/log.h"

namespace schema {
namespace {

bool has_users_column(bridge::Connection& connection, std::string_view column, bool& has_table) {
  const auto rows = connection.select("PRAGMA table_info(users)");
  has_table = !rows.empty();
  for (const auto& row : rows) {
    auto name = row.find("name");
    if (name != row.end() && name->is_string() && name->get<std::string>() == column) return true;
  }
  return false;
}

}  // namespace

void add_account_safety_columns(bridge::Connection& connection) {
  struct Column {
    const char* name;
    const char* sql;
  };
  try {
    for (const Column& column :
         {Column{"must_change_password",
                 "ALTER TABLE users ADD COLUMN must_change_password INTEGER NOT NULL DEFAULT 0"},
          Column{"recovery_code_hash", "ALTER TABLE users ADD COLUMN recovery_code_hash TEXT"}}) {
      bool has_table = false;
      if (has_users_column(connection, column.name, has_table) || !has_table) continue;
      connection.exec_script(column.sql);
    }
  } catch (const std::exception& e) {
    // The next start tries again.
    logging::warn(std::string("Could not add the account safety columns: ") + e.what());
  }
}

}  // namespace schema
