#include "data/safety/schema_match.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace data {
namespace {

constexpr char kObjectsSql[] =
    "SELECT type, name, COALESCE(sql, '') FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' "
    "ESCAPE '\\' ORDER BY type, name";

bool compared_by_definition(const SchemaObject& object) {
  return object.type != "table" || object.sql.starts_with("CREATE VIRTUAL TABLE");
}

}  // namespace

std::vector<SchemaObject> schema_objects(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, kObjectsSql, -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
  std::vector<SchemaObject> objects;
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    auto text = [&](int column) {
      const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
      return std::string(value ? value : "");
    };
    objects.push_back({text(0), text(1), text(2)});
  }
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  return objects;
}

std::vector<std::string> unknown_schema_objects(const std::vector<SchemaObject>& reference,
                                                const std::vector<SchemaObject>& candidate) {
  std::vector<std::string> unknown;
  for (const SchemaObject& object : candidate) {
    auto known = std::find_if(reference.begin(), reference.end(), [&](const SchemaObject& own) {
      return own.type == object.type && own.name == object.name &&
             (!compared_by_definition(own) || own.sql == object.sql);
    });
    if (known == reference.end()) unknown.push_back(object.type + " \"" + object.name + "\"");
  }
  return unknown;
}

}  // namespace data
