/*
 * Reads the record tables and their foreign keys from the open database each time it is asked,
 * caching nothing. record_schema lists the tables first, then queries each one's keys, and falls
 * back on key_column where a key names no parent column.
 */
#include "data/safety/foreign_keys.h"

#include <map>

#include <nlohmann/json.hpp>

#include "bridge/connection.h"

namespace data {
namespace {

// An underscore is a wildcard in LIKE, so it is escaped; unescaped, 'search_%' would also drop a
// table called "searches".
constexpr char kTablesSql[] =
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE "
    "'\\' "
    "AND name NOT LIKE 'search\\_%' ESCAPE '\\' AND name <> 'deleted_records' "
    "AND sql NOT LIKE 'CREATE VIRTUAL TABLE%' ORDER BY name";

std::string text(const nlohmann::ordered_json& row, const char* key) {
  const auto found = row.find(key);
  return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::string sql_name(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::vector<std::string> table_columns(bridge::Connection& db, std::string_view table) {
  std::vector<std::string> columns;
  for (const auto& row : db.select("PRAGMA table_info(" + sql_name(table) + ")")) {
    columns.push_back(text(row, "name"));
  }
  return columns;
}

std::string key_column(bridge::Connection& db, std::string_view table) {
  std::string key;
  int count = 0;
  for (const auto& row : db.select("PRAGMA table_info(" + sql_name(table) + ")")) {
    if (row["pk"].is_number_integer() && row["pk"].get<int>() > 0) {
      key = text(row, "name");
      ++count;
    }
  }
  // In a compound key no column identifies a row alone, so count above 1 gives "rowid" too.
  return count == 1 ? key : "rowid";
}

RecordSchema record_schema(bridge::Connection& db) {
  RecordSchema schema;
  for (const auto& row : db.select(kTablesSql)) schema.tables.push_back(text(row, "name"));
  for (const std::string& table : schema.tables) {
    std::map<long long, std::vector<nlohmann::ordered_json>> by_key;
    for (const auto& row : db.select("PRAGMA foreign_key_list(" + sql_name(table) + ")")) {
      by_key[row["id"].get<long long>()].push_back(row);
    }
    for (const auto& [id, parts] : by_key) {
      if (parts.size() != 1) continue;  // compound keys: none in this schema
      const auto& part = parts.front();
      ForeignKey key{table, text(part, "from"), text(part, "table"), text(part, "to"),
                     text(part, "on_delete")};
      // "REFERENCES parent" without a column leaves "to" null, which text() turns into an empty
      // string; SQLite then means the parent's primary key.
      if (key.parent_column.empty()) key.parent_column = key_column(db, key.parent_table);
      schema.keys.push_back(std::move(key));
    }
  }
  return schema;
}

}  // namespace data
