// Connection: the RAII owner of one sqlite3 handle, with its prepared-statement cache and the
// JSON <-> SQLite value rules shared by the page's bridge calls and the C++ data service.
//
// Parameters are written $1, $2, ... (or ?1, ?2, ...); $k takes the k-th element of `values`,
// a plain "?" the next one. More values than the highest parameter number is an error
// ("(code: 25) column index out of range"); parameters without a value stay NULL, as in SQLite.
// JSON values bind by kind: null -> NULL, string -> TEXT, number -> REAL (column affinity
// decides what is stored; integers beyond 2^53 lose precision), anything else -> its JSON text.
//
// Rows come back as nlohmann::ordered_json objects so the keys keep column order when
// serialised (plain nlohmann::json would sort them). Values follow the storage class: NULL ->
// null, INTEGER -> integer, REAL -> number, TEXT -> string, BLOB -> array of byte values. When
// two result columns share a name, the key keeps the first position and the later value.
//
// One call runs one statement: SQL with a second statement after the first is refused rather
// than silently cut short. SQL that is empty or only comments does nothing.
//
// Not thread-safe: callers reach a Connection only through a bridge::Lease (bridge.h), which
// serialises statements per connection string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

struct sqlite3;

namespace bridge {

struct ExecResult {
  std::int64_t rows_affected = 0;  // 0 for statements that change no rows (SELECT, BEGIN, ...)
  std::int64_t last_insert_id = 0;
};

// Caps on one select's answer, for SQL written outside the host: a few lines of SQL can ask for
// hundreds of megabytes. The size is an estimate of the answer's memory, checked before each
// value is built.
struct AnswerLimits {
  std::size_t max_rows = SIZE_MAX;
  std::size_t max_bytes = SIZE_MAX;
};

// The authorizer every connection runs under: statements that name another file (ATTACH, DETACH,
// VACUUM INTO, directory pragmas) are denied. Stricter authorizers call it first.
int refuse_other_files_authorizer(void* unused, int action, const char* first, const char* second,
                                  const char* database, const char* trigger);

class Connection {
 public:
  // Opens (creating when missing, readable by the owner only, as are its companion files) the
  // file in WAL mode with foreign keys on and extended result codes. Throws DatabaseError when
  // SQLite refuses (also for a file that is not a database).
  static std::unique_ptr<Connection> open(const std::filesystem::path& file);
  // Opens an existing database read-only, beside a writer that already set it to WAL: it reads
  // the last committed state without waiting for the writer. Same functions and cache.
  static std::unique_ptr<Connection> open_reader(const std::filesystem::path& file);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // One statement. Statements are prepared once and cached by text (the 64 most recent).
  // Throws DatabaseError for SQL errors, std::invalid_argument for a non-array `values` or a
  // second statement in `sql`.
  ExecResult execute(std::string_view sql, const nlohmann::json& values = nlohmann::json::array());
  // Array of row objects (possibly empty). An answer over `limits` throws std::length_error
  // saying so.
  nlohmann::ordered_json select(std::string_view sql,
                                const nlohmann::json& values = nlohmann::json::array(),
                                const AnswerLimits& limits = {});
  // Several ";"-separated statements without parameters (migration scripts); not cached.
  void exec_script(std::string_view sql);

  // From now on, refuses statements that would read or write a file other than this database
  // (ATTACH, DETACH, VACUUM INTO, directory pragmas) with a DatabaseError saying so. Connections
  // the page can reach run with this: its SQL must not reach the rest of the disk.
  void refuse_other_files();

  // True while an explicit transaction is open on this connection.
  bool in_transaction() const;
  sqlite3* handle() const;

 private:
  struct Impl;
  explicit Connection(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace bridge
