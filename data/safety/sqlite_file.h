// Database files the data-safety code opens on its own (backups, exports, files being checked),
// apart from the bridge's one live connection, plus the checks every such file must pass before
// it may become the application's database.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bridge/migration.h"

struct sqlite3;

namespace data {

class SqliteFile {
 public:
  // Read-only never creates or changes the file; read-write creates it when `create` is set.
  // Throws std::runtime_error with SQLite's reason when the file cannot be opened.
  static SqliteFile open_read_only(const std::filesystem::path& file);
  static SqliteFile open_read_write(const std::filesystem::path& file, bool create);

  sqlite3* get() const { return db_.get(); }

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  explicit SqliteFile(sqlite3* db) : db_(db) {}
  std::unique_ptr<sqlite3, Closer> db_;
};

// "ok", or the first problems SQLite reports (joined by "; "). `quick` runs quick_check.
// Throws when the file cannot be read at all (for example "file is not a database").
std::string integrity_check(sqlite3* db, bool quick);

// Names of the ordinary tables, sorted.
std::vector<std::string> table_names(sqlite3* db);

// Throws std::runtime_error with a reason unless the file records its migrations as this
// application does: the bookkeeping table exists, every row succeeded, and every applied version
// is one of `migrations` with an unchanged checksum (a file from a newer version is refused).
void check_bookkeeping(sqlite3* db, const std::vector<bridge::Migration>& migrations);

// Applied migration versions, ascending.
std::vector<long long> applied_versions(sqlite3* db);

// Copies the whole database `from` into a new file `to` (mode 0600) with SQLite's online backup
// API: a consistent snapshot even while others write. The copy is in rollback-journal mode, so
// reading it later leaves no -wal/-shm beside it. Throws on failure; nothing is left at `to`.
void copy_database_to(sqlite3* from, const std::filesystem::path& to);

// Opens `file` read-only and runs the full integrity check and check_bookkeeping. Returns the
// empty string when it passes, otherwise the reason.
std::string verify_database_file(const std::filesystem::path& file,
                                 const std::vector<bridge::Migration>& migrations);

// Sets owner-only permissions (0600) on a file this module wrote.
void make_private(const std::filesystem::path& file);

// Deletes the -wal/-shm files a read-only open of `file` leaves beside it, as long as the log
// holds nothing (a log with frames is someone's uncommitted work and stays).
void remove_empty_companions(const std::filesystem::path& file);

}  // namespace data
