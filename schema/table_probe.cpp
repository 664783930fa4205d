/*
 * Asks SQLite's own catalogue whether a table or column exists, without reading the table's rows.
 */
#include "schema/table_probe.h"

#include <string>

#include <nlohmann/json.hpp>

#include "bridge/connection.h"

namespace schema {

bool table_exists(bridge::Connection& connection, std::string_view table) {
  return !connection
              .select("SELECT name FROM sqlite_master WHERE type = 'table' AND name = $1",
                      nlohmann::json::array({std::string(table)}))
              .empty();
}

bool has_column(bridge::Connection& connection, std::string_view table, std::string_view column) {
  for (const auto& row : connection.select("PRAGMA table_info(" + std::string(table) + ")")) {
    auto name = row.find("name");
    if (name != row.end() && name->is_string() && name->get<std::string>() == column) return true;
  }
  return false;
}

}  // namespace schema
