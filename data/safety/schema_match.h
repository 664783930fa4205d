// What a database file defines (tables, indexes, triggers, views) against what this version of
// the application makes. A restored or imported file must define nothing else: a trigger or view
// brought in with it would run on the person's own writes from then on.
#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace data {

struct SchemaObject {
  std::string type;  // "table", "index", "trigger", "view"
  std::string name;
  std::string sql;  // empty for SQLite's automatic indexes
};

// Every object of the main schema but SQLite's own (sqlite_*), sorted by type and name.
std::vector<SchemaObject> schema_objects(sqlite3* db);

// Objects of `candidate` that `reference` does not define: an unknown name, or a trigger, view,
// index or virtual table whose definition differs (tables are matched by name, since the columns
// were added by the same migrations). Described as `trigger "x"`, `view "y"`; empty when none.
std::vector<std::string> unknown_schema_objects(const std::vector<SchemaObject>& reference,
                                                const std::vector<SchemaObject>& candidate);

}  // namespace data
