// Transaction guard: begins on construction, commit() makes the work durable, and destruction
// without commit rolls back (never throwing). Inside an already-open transaction (one the page
// began with "BEGIN TRANSACTION") it nests as a savepoint instead, so the guard's rollback only
// undoes its own statements.
#pragma once

#include <string>

namespace bridge {

class Connection;

class Transaction {
 public:
  explicit Transaction(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Top level "BEGIN IMMEDIATE" ... "COMMIT"; nested "SAVEPOINT" ... "RELEASE".
  // Throws DatabaseError if the commit fails (the destructor then rolls back) and
  // std::logic_error when called a second time.
  void commit();

 private:
  Connection& connection_;
  std::string savepoint_;  // empty for a top-level transaction
  bool done_ = false;
};

}  // namespace bridge
