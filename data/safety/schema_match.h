// What a database file defines (tables, indexes, triggers, views) against what this version of
// the application makes, by full definition and not by name. A restored or imported file must
// define exactly what a new file does after the same upgrade: an extra trigger or view would run on
// the person's own writes from then on, and a table whose columns, types, defaults, NOT NULL,
// CHECK or foreign keys differ would let wrong rows in (or refuse every right one).
#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace data {

struct SchemaObject {
  std::string type;  // "table", "index", "trigger", "view"
  std::string name;
  std::string sql;  // as stored in sqlite_schema; empty for SQLite's automatic indexes
  // What is compared: for an ordinary table its column and table constraints from the SQL (each
  // normalised, in name order) with what PRAGMA table_info and foreign_key_list report; for
  // anything else its SQL, normalised.
  std::string definition;
};

// Every object of the main schema but SQLite's own (sqlite_*), sorted by type and name.
std::vector<SchemaObject> schema_objects(sqlite3* db);

// `sql` with white space collapsed, letters lower-cased outside string literals, identifier
// quotes dropped and no space beside brackets or commas: two spellings of one definition agree.
std::string normalised_sql(const std::string& sql);

// How `candidate` differs from `reference`, each described as `trigger "x"`, `table "y"`.
struct SchemaDifferences {
  std::vector<std::string> unknown;    // objects the reference does not have
  std::vector<std::string> different;  // the same name, another definition
  std::vector<std::string> missing;    // objects of the reference the candidate lacks
  bool empty() const { return unknown.empty() && different.empty() && missing.empty(); }
  // "it defines what this version of Ploverly does not make (...); ..." for a refusal.
  std::string describe() const;
};

SchemaDifferences schema_differences(const std::vector<SchemaObject>& reference,
                                     const std::vector<SchemaObject>& candidate);

}  // namespace data
