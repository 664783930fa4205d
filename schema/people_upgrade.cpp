#include "schema/people_upgrade.h"

#include <exception>
#include <string>

#include "bridge/connection.h"
#include "core/log.h"
#include "schema/change_log.h"

namespace schema {
namespace {

bool has_column(bridge::Connection& connection, const char* table, const char* column) {
  for (const auto& row : connection.select(std::string("PRAGMA table_info(") + table + ")")) {
    if (row.contains("name") && row["name"] == column) return true;
  }
  return false;
}

}  // namespace

void upgrade_for_shared_farms(bridge::Connection& connection) {
  try {
    const bool has_users = !connection.select("PRAGMA table_info(users)").empty();
    if (has_users && !has_column(connection, "users", "must_change_password")) {
      connection.exec_script(
          "ALTER TABLE users ADD COLUMN must_change_password INTEGER NOT NULL DEFAULT 0");
    }
  } catch (const std::exception& e) {
    logging::warn(std::string("Could not add the people columns: ") + e.what());
  }
  ensure_change_log(connection);
}

}  // namespace schema
