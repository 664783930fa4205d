/*
 * Turns a database's schema into comparable text and reports how two schemas differ.
 * schema_objects reads the stored objects and gives each a definition: a composed one for ordinary
 * tables, the normalised SQL for everything else. schema_differences then matches objects by type
 * and name and compares those definitions, and describe puts the outcome into words. Everything
 * rests on normalised_sql, which removes differences of spacing, letter case and identifier
 * quoting, so a change to it affects both sides of each comparison.
 */
#include "data/safety/schema_match.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace data {
namespace {

constexpr char kObjectsSql[] =
    "SELECT type, name, COALESCE(sql, '') FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' "
    "ESCAPE '\\' ORDER BY type, name";

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  return Statement(raw, sqlite3_finalize);
}

std::string column_text(sqlite3_stmt* statement, int column) {
  // Null is spelled out so that a column without a default differs from one whose default text is
  // empty.
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return "NULL";
  const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return value ? value : "";
}

// Each row of a pragma as "a|b|c", the columns listed, in name order.
std::vector<std::string> pragma_rows(sqlite3* db, const std::string& pragma,
                                     const std::string& table, std::initializer_list<int> columns) {
  std::string quoted = "'";
  // The table name goes in as a string literal, so a quote inside it is doubled: o'x becomes
  // 'o''x'.
  for (char c : table) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  quoted += "'";
  Statement statement = prepare(db, "SELECT * FROM pragma_" + pragma + "(" + quoted + ")");
  std::vector<std::string> rows;
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    std::string row;
    for (int column : columns) {
      if (!row.empty()) row += '|';
      row += column_text(statement.get(), column);
    }
    // Type names and defaults get the same treatment as the SQL, so INTEGER and integer count as
    // equal.
    rows.push_back(normalised_sql(row));
  }
  // The loop also ends on an error, and a partial list must not pass for the whole definition.
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool is_word(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The pieces of a parenthesised list split at its top-level commas.
std::vector<std::string> top_level_pieces(const std::string& body) {
  std::vector<std::string> pieces;
  std::string current;
  int depth = 0;
  char quote = 0;
  for (char c : body) {
    // Commas and brackets inside quotes do not count. A doubled quote closes and at once reopens
    // the quoted part, which leaves the result right.
    if (quote) {
      current += c;
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '[') {
      quote = ']';
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      // In "a integer,b text check(b in('x','y'))" only the first comma is at depth 0, so the list
      // gives two pieces and the check stays whole.
      pieces.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  if (!current.empty()) pieces.push_back(current);
  return pieces;
}

bool starts_with_word(const std::string& text, const std::string& word) {
  // The next character must end the word, so a column named "checked_at" is not mistaken for a
  // CHECK constraint.
  return text.rfind(word, 0) == 0 && (text.size() == word.size() || !is_word(text[word.size()]));
}

// An ordinary table's definition: its column and table constraints from the SQL, each
// normalised and sorted, then what SQLite reports of its columns and foreign keys.
std::string table_definition(sqlite3* db, const std::string& name, const std::string& sql) {
  const std::string normal = normalised_sql(sql);
  // The first opening and last closing bracket enclose the column list. What follows is kept as
  // options: "create table t(a integer)strict" gives "strict".
  const auto open = normal.find('(');
  const auto close = normal.rfind(')');
  std::vector<std::string> columns;
  std::vector<std::string> constraints;
  if (open != std::string::npos && close != std::string::npos && close > open) {
    for (std::string piece : top_level_pieces(normal.substr(open + 1, close - open - 1))) {
      while (!piece.empty() && piece.front() == ' ') piece.erase(piece.begin());
      while (!piece.empty() && piece.back() == ' ') piece.pop_back();
      const bool constraint =
          starts_with_word(piece, "constraint") || starts_with_word(piece, "primary") ||
          starts_with_word(piece, "unique") || starts_with_word(piece, "check") ||
          starts_with_word(piece, "foreign");
      (constraint ? constraints : columns).push_back(piece);
    }
  }
  // Sorting makes the order of columns irrelevant, so a table that gained a column through ALTER
  // TABLE can equal one created with it in the middle.
  std::sort(columns.begin(), columns.end());
  std::sort(constraints.begin(), constraints.end());
  std::string definition =
      "options:" + (close == std::string::npos ? "" : normal.substr(close + 1));
  for (const auto& column : columns) definition += "\ncolumn:" + column;
  for (const auto& constraint : constraints) definition += "\nconstraint:" + constraint;
  // name, type, notnull, dflt_value, pk
  for (const auto& row : pragma_rows(db, "table_info", name, {1, 2, 3, 4, 5})) {
    definition += "\ninfo:" + row;
  }
  // table, from, to, on_update, on_delete, match
  for (const auto& row : pragma_rows(db, "foreign_key_list", name, {2, 3, 4, 5, 6, 7})) {
    definition += "\nforeign key:" + row;
  }
  return definition;
}

std::string named(const SchemaObject& object) { return object.type + " \"" + object.name + "\""; }

std::string joined(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
  return list;
}

}  // namespace

// Reduces SQL to one spelling: CREATE TABLE "Users" ( id  INTEGER ) becomes create table users(id
// integer). String literals are the exception and keep their case and spacing, because those are
// part of their value.
std::string normalised_sql(const std::string& sql) {
  std::string out;
  out.reserve(sql.size());
  bool pending_space = false;
  auto punctuation = [](char c) { return c == '(' || c == ')' || c == ','; };
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      pending_space = true;
      continue;
    }
    // A run of whitespace is remembered and written as one space only when more text follows and
    // neither neighbour is a bracket or comma. Leading and trailing whitespace therefore
    // disappears.
    if (pending_space) {
      if (!out.empty() && !punctuation(out.back()) && !punctuation(c)) out += ' ';
      pending_space = false;
    }
    if (c == '\'') {
      // A string literal, kept as written ('' inside it is one quote).
      std::size_t end = i + 1;
      while (end < sql.size()) {
        if (sql[end] == '\'') {
          if (end + 1 < sql.size() && sql[end + 1] == '\'') {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      // For a literal that is never closed, end is the text's size; the minimum keeps the copied
      // length inside the text, and the loop then stops.
      out.append(sql, i, std::min(end, sql.size() - 1) - i + 1);
      i = end;
      continue;
    }
    if (c == '"' || c == '`' || c == '[') {
      // A quoted identifier: its name, lower-cased, without the quotes.
      const char close = c == '[' ? ']' : c;
      std::size_t end = sql.find(close, i + 1);
      // An unclosed identifier likewise runs to the end of the text.
      if (end == std::string::npos) end = sql.size();
      for (std::size_t j = i + 1; j < end; ++j) {
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(sql[j])));
      }
      i = end;
      continue;
    }
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

std::vector<SchemaObject> schema_objects(sqlite3* db) {
  Statement statement = prepare(db, kObjectsSql);
  std::vector<SchemaObject> objects;
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    auto text = [&](int column) {
      const auto* value =
          reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column));
      return std::string(value ? value : "");
    };
    objects.push_back({text(0), text(1), text(2), {}});
  }
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  for (SchemaObject& object : objects) {
    // A virtual table's bracketed part holds module arguments, not column definitions, so it is
    // compared by its SQL like indexes, views and triggers.
    const bool ordinary_table =
        object.type == "table" && !normalised_sql(object.sql).starts_with("create virtual table");
    object.definition =
        ordinary_table ? table_definition(db, object.name, object.sql) : normalised_sql(object.sql);
  }
  return objects;
}

SchemaDifferences schema_differences(const std::vector<SchemaObject>& reference,
                                     const std::vector<SchemaObject>& candidate) {
  SchemaDifferences differences;
  auto find = [](const std::vector<SchemaObject>& objects, const SchemaObject& object) {
    return std::find_if(objects.begin(), objects.end(), [&](const SchemaObject& other) {
      // Type and name must both match. A view that took the name of a table is therefore reported
      // twice: the view as unknown and the table as missing.
      return other.type == object.type && other.name == object.name;
    });
  };
  for (const SchemaObject& object : candidate) {
    const auto own = find(reference, object);
    if (own == reference.end()) {
      differences.unknown.push_back(named(object));
    } else if (own->definition != object.definition) {
      differences.different.push_back(named(object));
    }
  }
  // The first loop sees only what the candidate has, so a second one is needed to find what it
  // lacks.
  for (const SchemaObject& object : reference) {
    if (find(candidate, object) == candidate.end()) differences.missing.push_back(named(object));
  }
  return differences;
}

// Gives one clause per non-empty group, joined by "; " and without a final full stop, so that
// callers can set it inside their own sentence. With no differences the text is empty.
std::string SchemaDifferences::describe() const {
  std::vector<std::string> parts;
  if (!unknown.empty()) {
    parts.push_back("it defines what this version of Ploverly does not make (" + joined(unknown) +
                    ")");
  }
  if (!different.empty()) {
    parts.push_back("it defines differently from this version of Ploverly (" + joined(different) +
                    ")");
  }
  if (!missing.empty()) {
    parts.push_back("it lacks what this version of Ploverly makes (" + joined(missing) + ")");
  }
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

}  // namespace data
