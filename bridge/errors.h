// Exceptions whose what() is the exact text the page sees.
#pragma once

#include <stdexcept>
#include <string>

struct sqlite3;

namespace bridge {

// "error returned from database: (code: N) <message>", N being SQLite's extended result code.
class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(int code, const std::string& message);
  // Builds the error from the handle's current error code and message.
  static DatabaseError from(sqlite3* db);
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace bridge
