#include "bridge/errors.h"

#include <sqlite3.h>

namespace bridge {

DatabaseError::DatabaseError(int code, const std::string& message)
    : std::runtime_error("error returned from database: (code: " + std::to_string(code) + ") " +
                         message),
      code_(code) {}

DatabaseError DatabaseError::from(sqlite3* db) {
  // A null handle means sqlite3_open could not even allocate one.
  if (db == nullptr) return DatabaseError(SQLITE_NOMEM, sqlite3_errstr(SQLITE_NOMEM));
  return DatabaseError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

}  // namespace bridge
