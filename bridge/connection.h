// Connection: the RAII owner of one sqlite3 handle, with its prepared-statement cache and the
// JSON <-> SQLite value rules shared by the page's bridge calls and the C++ data service.
//
// JSON values bind by kind: null -> NULL, string -> TEXT, number -> REAL (column affinity
// decides what is stored), anything else -> its JSON text. Rows come back as JSON objects in
// column order, values by storage class (BLOB -> array of byte values).
//
// Not thread-safe: callers reach a Connection only through a bridge::Lease (bridge.h), which
// serialises statements per connection string.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

struct sqlite3;

namespace bridge {

struct ExecResult {
  std::int64_t rows_affected = 0;
  std::int64_t last_insert_id = 0;
};

class Connection {
 public:
  // Opens (creating when missing) the file in WAL mode with foreign keys on.
  // Throws DatabaseError when SQLite refuses.
  static std::unique_ptr<Connection> open(const std::filesystem::path& file);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // One statement with $1-style parameters. Statements are prepared once and cached by text.
  ExecResult execute(std::string_view sql, const nlohmann::json& values = nlohmann::json::array());
  // Array of row objects (possibly empty).
  nlohmann::json select(std::string_view sql,
                        const nlohmann::json& values = nlohmann::json::array());
  // Several ";"-separated statements without parameters (migration scripts); not cached.
  void exec_script(std::string_view sql);

  // True while an explicit transaction is open on this connection.
  bool in_transaction() const;
  sqlite3* handle() const;

 private:
  struct Impl;
  explicit Connection(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace bridge
