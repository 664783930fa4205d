// Internal to the bridge: owning handles for raw sqlite3 statements.
#pragma once

#include <memory>
#include <string_view>

#include <sqlite3.h>

namespace bridge {

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Prepares exactly the first statement of `sql`; throws DatabaseError when SQLite refuses.
// `tail` (optional) receives what follows that statement.
StatementPtr prepare_statement(sqlite3* db, std::string_view sql, unsigned flags = 0,
                               std::string_view* tail = nullptr);

// Puts a statement back to its unexecuted, unbound state when a use ends (also on throw).
class StatementReset {
 public:
  explicit StatementReset(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementReset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  StatementReset(const StatementReset&) = delete;
  StatementReset& operator=(const StatementReset&) = delete;

 private:
  sqlite3_stmt* statement_;
};

}  // namespace bridge
