// The record tables of the live schema and the foreign keys between them, read from SQLite
// itself (sqlite_master, PRAGMA table_info and foreign_key_list), so the code that follows them
// covers tables added later without naming them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bridge {
class Connection;
}

namespace data {

struct ForeignKey {
  std::string table;          // the referencing table
  std::string column;         // its column
  std::string parent_table;   // the referenced table
  std::string parent_column;  // its column
  std::string on_delete;      // "CASCADE", "SET NULL", "NO ACTION", ...
};

struct RecordSchema {
  std::vector<std::string>
      tables;  // record tables: not SQLite's, the search index's or deleted_records
  std::vector<ForeignKey> keys;  // single-column keys between them
};

RecordSchema record_schema(bridge::Connection& db);

// The table's columns in order.
std::vector<std::string> table_columns(bridge::Connection& db, std::string_view table);

// The single primary key column, or "rowid" when there is none (or a compound one).
std::string key_column(bridge::Connection& db, std::string_view table);

// An identifier in double quotes, inner quotes doubled.
std::string sql_name(std::string_view name);

}  // namespace data
