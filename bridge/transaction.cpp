#include "bridge/transaction.h"

#include <exception>
#include <stdexcept>

#include <sqlite3.h>

#include "bridge/connection.h"
#include "core/log.h"

namespace bridge {
namespace {

// IMMEDIATE takes the write lock up front, so a guarded write never fails half-way on a
// read-to-write lock upgrade.
constexpr char kBeginSql[] = "BEGIN IMMEDIATE";
// A read-only connection cannot take the write lock; a plain BEGIN still gives its reads one
// snapshot.
constexpr char kBeginReadSql[] = "BEGIN";
constexpr char kCommitSql[] = "COMMIT";
constexpr char kRollbackSql[] = "ROLLBACK";
// Guards nest strictly (they cannot move), so one name serves every depth: RELEASE and
// ROLLBACK TO act on the innermost savepoint of that name.
constexpr char kSavepointName[] = "ploverly_guard";
constexpr char kSavepointSql[] = "SAVEPOINT ploverly_guard";
constexpr char kReleaseSql[] = "RELEASE ploverly_guard";
constexpr char kRollbackToSql[] = "ROLLBACK TO ploverly_guard";

}  // namespace

Transaction::Transaction(Connection& connection) : connection_(connection) {
  if (connection_.in_transaction()) {
    connection_.execute(kSavepointSql);
    savepoint_ = kSavepointName;
  } else {
    const bool reader = sqlite3_db_readonly(connection_.handle(), "main") == 1;
    connection_.execute(reader ? kBeginReadSql : kBeginSql);
  }
}

Transaction::~Transaction() {
  if (done_) return;
  try {
    // SQLite may already have rolled back on its own (a failed COMMIT, an I/O error).
    if (!connection_.in_transaction()) return;
    if (savepoint_.empty()) {
      connection_.execute(kRollbackSql);
    } else {
      connection_.execute(kRollbackToSql);
      connection_.execute(kReleaseSql);
    }
  } catch (const std::exception& e) {
    try {
      logging::warn(std::string("transaction rollback failed: ") + e.what());
    } catch (...) {
    }
  } catch (...) {
  }
}

void Transaction::commit() {
  if (done_) throw std::logic_error("transaction already committed");
  connection_.execute(savepoint_.empty() ? kCommitSql : kReleaseSql);
  done_ = true;
}

}  // namespace bridge
