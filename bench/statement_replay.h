// Records the statements a connection runs (with the values bound to them) and runs them again
// raw on another connection: prepared once per text, bound, stepped, in one BEGIN IMMEDIATE /
// COMMIT per recorded call. Benches use it to set an operation beside exactly its own SQL.
#pragma once

#include <sqlite3.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace bench {

using BoundValue = std::variant<std::nullptr_t, long long, double, std::string>;

struct RecordedStatement {
  std::string sql;  // as prepared, parameters unexpanded
  std::vector<BoundValue> values;
};

// One call's statements; transaction control and the statements triggers run are left out
// (the replay brings its own transaction, and the same triggers fire again).
using RecordedCall = std::vector<RecordedStatement>;

// Records the top-level statements of `db` while it lives.
class StatementRecorder {
 public:
  explicit StatementRecorder(sqlite3* db);
  ~StatementRecorder();
  StatementRecorder(const StatementRecorder&) = delete;
  StatementRecorder& operator=(const StatementRecorder&) = delete;

  // The statements since the last take().
  RecordedCall take();

 private:
  static int on_statement(unsigned, void* self, void* statement, void* text);
  sqlite3* db_;
  RecordedCall current_;
};

// Runs recorded calls on a raw connection, each in one transaction.
class RawReplay {
 public:
  explicit RawReplay(const std::string& file);
  ~RawReplay();
  RawReplay(const RawReplay&) = delete;
  RawReplay& operator=(const RawReplay&) = delete;

  void run(const RecordedCall& call);

 private:
  sqlite3_stmt* prepared(const std::string& sql);
  void step_all(sqlite3_stmt* statement);
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace bench
