/*
 * Captures the statements one connection runs, through SQLite's trace hook, and runs them again on
 * a second connection. The hook supplies a statement's text and its expanded form; walking the two
 * together recovers the bound values as typed data. Statements pile up in the recorder until a
 * caller takes them as one call, which the replay then runs inside its own transaction. Prepared
 * statements are kept by text for the life of the replay, so a repeated call pays only for binding
 * and stepping.
 */
#include "bench/statement_replay.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include "bridge/text_fold.h"

namespace bench {
namespace {

bool is_transaction_control(std::string_view sql) {
  for (std::string_view word : {"BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "END"}) {
    if (sql.size() >= word.size() && sql.substr(0, word.size()) == word) return true;
  }
  return false;
}

// The literal sqlite3_expanded_sql put in a parameter's place, read from `at`.
BoundValue read_literal(std::string_view expanded, std::size_t& at) {
  if (expanded.compare(at, 4, "NULL") == 0) {
    at += 4;
    return nullptr;
  }
  // A doubled quote inside the literal stands for one quote, so 'it''s' yields it's; a single
  // quote ends the text, and `at` is left just past it.
  if (expanded[at] == '\'') {
    std::string text;
    for (++at; at < expanded.size(); ++at) {
      if (expanded[at] == '\'') {
        if (at + 1 < expanded.size() && expanded[at + 1] == '\'') {
          text.push_back('\'');
          ++at;
          continue;
        }
        ++at;
        return text;
      }
      text.push_back(expanded[at]);
    }
    throw std::runtime_error("unterminated text in recorded SQL");
  }
  const std::size_t start = at;
  // A point or an exponent is what tells a double from an integer: 42 becomes a long long, 4.5 a
  // double.
  bool real = false;
  while (at < expanded.size() &&
         (std::isdigit(static_cast<unsigned char>(expanded[at])) || expanded[at] == '-' ||
          expanded[at] == '+' || expanded[at] == '.' || expanded[at] == 'e' ||
          expanded[at] == 'E')) {
    real = real || expanded[at] == '.' || expanded[at] == 'e' || expanded[at] == 'E';
    ++at;
  }
  // Nothing was consumed, so the literal is neither NULL, text nor a number; a blob, written
  // x'..', ends up here.
  if (at == start) throw std::runtime_error("unsupported value in recorded SQL (a blob?)");
  const std::string number(expanded.substr(start, at - start));
  if (real) return std::strtod(number.c_str(), nullptr);
  return std::strtoll(number.c_str(), nullptr, 10);
}

// Walks the statement text and its expanded form side by side: they differ only where a
// parameter ($N or ?N) stands outside a quoted string.
std::vector<BoundValue> values_of(std::string_view sql, std::string_view expanded) {
  std::vector<std::optional<BoundValue>> by_slot;
  std::size_t i = 0;
  std::size_t j = 0;
  bool quoted = false;
  while (i < sql.size()) {
    const char c = sql[i];
    if (!quoted && (c == '$' || c == '?') && i + 1 < sql.size() &&
        std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
      std::size_t end = i + 1;
      while (end < sql.size() && std::isdigit(static_cast<unsigned char>(sql[end]))) ++end;
      // stoul stops at the first non-digit, so handing it the rest of the statement is enough.
      const auto slot = static_cast<std::size_t>(std::stoul(std::string(sql.substr(i + 1))));
      BoundValue value = read_literal(expanded, j);
      if (by_slot.size() < slot) by_slot.resize(slot);
      by_slot[slot - 1] = std::move(value);
      i = end;
      continue;
    }
    // A doubled quote flips this twice, leaving the state as it was.
    if (c == '\'') quoted = !quoted;
    // Parameters without a number, such as a bare ? or :name, are compared as plain text and so
    // fail here.
    if (j >= expanded.size() || expanded[j] != c) {
      throw std::runtime_error("recorded SQL does not match its expanded form: " +
                               std::string(sql));
    }
    ++i;
    ++j;
  }
  std::vector<BoundValue> values;
  // Numbers the statement skips become null, so ?1 and ?3 alone give three values and ?3 keeps its
  // position.
  for (auto& value : by_slot) values.push_back(value ? std::move(*value) : BoundValue{nullptr});
  return values;
}

}  // namespace

StatementRecorder::StatementRecorder(sqlite3* db) : db_(db) {
  // SQLite keeps the raw `this` pointer, so the recorder must stay at one address, and the
  // connection must outlive it because the destructor unregisters the hook there.
  sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, on_statement, this);
}

StatementRecorder::~StatementRecorder() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }

RecordedCall StatementRecorder::take() { return std::exchange(current_, {}); }

int StatementRecorder::on_statement(unsigned, void* self, void* statement, void* text) {
  const std::string_view said = static_cast<const char*>(text);
  if (said.starts_with("--")) return 0;  // a trigger's statement
  auto* stmt = static_cast<sqlite3_stmt*>(statement);
  const std::string sql = sqlite3_sql(stmt);
  if (is_transaction_control(sql)) return 0;
  // The trace event fires as the statement starts running, with its values already bound. The
  // returned string belongs to the caller and goes back through sqlite3_free.
  char* expanded = sqlite3_expanded_sql(stmt);
  if (!expanded) throw std::runtime_error("cannot expand a recorded statement");
  std::vector<BoundValue> values = values_of(sql, expanded);
  sqlite3_free(expanded);
  static_cast<StatementRecorder*>(self)->current_.push_back({sql, std::move(values)});
  return 0;
}

RawReplay::RawReplay(const std::string& file) {
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    throw std::runtime_error("cannot open " + file);
  }
  sqlite3_busy_timeout(db_, 5000);
  // Foreign key enforcement is a setting of the connection, not of the file, so it has to be
  // turned on here.
  sqlite3_exec(db_, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
  bridge::add_text_functions(db_);
}

RawReplay::~RawReplay() {
  // sqlite3_close refuses to close a connection that still has unfinalized statements, so these go
  // first.
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  sqlite3_close(db_);
}

sqlite3_stmt* RawReplay::prepared(const std::string& sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) return found->second;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
      SQLITE_OK) {
    throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql);
  }
  return statements_.emplace(sql, statement).first->second;
}

void RawReplay::step_all(sqlite3_stmt* statement) {
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  // The reset makes the cached statement ready for its next run, even after a failure, and leaves
  // the error message readable for the throw below.
  sqlite3_reset(statement);
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
}

void RawReplay::run(const RecordedCall& call) {
  // Takes the write lock up front, waiting up to the busy timeout, instead of at the first write.
  step_all(prepared("BEGIN IMMEDIATE"));
  for (const RecordedStatement& recorded : call) {
    sqlite3_stmt* statement = prepared(recorded.sql);
    // A reset keeps old bindings, so a cached statement would otherwise carry values over from its
    // previous run.
    sqlite3_clear_bindings(statement);
    for (std::size_t slot = 0; slot < recorded.values.size(); ++slot) {
      // SQLite counts parameters from 1, so values[0] binds to index 1.
      const int index = static_cast<int>(slot) + 1;
      std::visit(
          [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
              sqlite3_bind_null(statement, index);
            } else if constexpr (std::is_same_v<T, long long>) {
              sqlite3_bind_int64(statement, index, value);
            } else if constexpr (std::is_same_v<T, double>) {
              sqlite3_bind_double(statement, index, value);
            } else {
              sqlite3_bind_text(statement, index, value.c_str(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT);
            }
          },
          recorded.values[slot]);
    }
    step_all(statement);
  }
  step_all(prepared("COMMIT"));
}

}  // namespace bench
