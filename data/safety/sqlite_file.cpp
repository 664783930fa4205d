/*
 * Opens SQLite files on connections of their own, then checks, lists, copies or tidies them. A
 * SqliteFile owns its connection and a Statement its query, so both are released when an exception
 * leaves a function. SQLite's failures travel up as std::runtime_error with its own message, until
 * verify_database_file turns them into a returned reason. The migration records are read in two
 * steps, existence first, because a query on a missing table already fails when prepared.
 */
#include "data/safety/sqlite_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "bridge/migration_runner.h"

namespace data {
namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr char kBookkeepingExistsSql[] =
    "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '_ploverly_migrations'";
// The readers below fetch these columns by position: 0 is version, 1 success, 2 checksum.
constexpr char kBookkeepingSql[] =
    "SELECT version, success, checksum FROM _ploverly_migrations ORDER BY version";
// Virtual tables and their shadow tables (the search index) hold only what is derived from the
// others, and some shadow tables have no rowid to read them by.
constexpr char kTableNamesSql[] =
    "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
    "AND name NOT LIKE 'sqlite_%' ORDER BY name";

struct StatementCloser {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// Compiling a query makes SQLite read the schema, so a file that is not a database usually fails
// here and not when it is opened.
Statement prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  return Statement(raw);
}

// The caller owns the returned handle. With SQLITE_OPEN_NOMUTEX SQLite does not serialise calls,
// so two threads must not use one connection at the same time.
sqlite3* open_file(const std::filesystem::path& file, int flags) {
  sqlite3* db = nullptr;
  // SQLite takes UTF-8 names on every platform.
  const std::u8string name = file.u8string();
  int rc = sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &db,
                           flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which must be closed. Its message lives in that
    // handle, so it is copied first; db is null only when no handle could be allocated.
    std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw std::runtime_error(reason);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return db;
}

}  // namespace

void SqliteFile::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

SqliteFile SqliteFile::open_read_only(const std::filesystem::path& file) {
  return SqliteFile(open_file(file, SQLITE_OPEN_READONLY));
}

// Without `create` a missing file is an error instead of a new, empty database.
SqliteFile SqliteFile::open_read_write(const std::filesystem::path& file, bool create) {
  return SqliteFile(open_file(file, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0)));
}

// A sound file gives the single row "ok", so callers compare the whole result with it. Damage can
// also stop the query itself; that throws, and a list cut short is not returned.
std::string integrity_check(sqlite3* db, bool quick) {
  // Capped: a badly damaged file can report thousands of problems.
  Statement statement = prepare(db, quick ? "PRAGMA quick_check(5)" : "PRAGMA integrity_check(5)");
  std::string result;
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    if (!result.empty()) result += "; ";
    result += text ? text : "";
  }
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  return result;
}

std::vector<std::string> table_names(sqlite3* db) {
  Statement statement = prepare(db, kTableNamesSql);
  std::vector<std::string> names;
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    // SQLite's text is valid only until the next step, so it is copied into the list here.
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)));
  }
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  return names;
}

// A file without the bookkeeping table gives an empty list, not an exception;
// inspect_database_file relies on this to recognise another application's database.
std::vector<long long> applied_versions(sqlite3* db) {
  std::vector<long long> versions;
  Statement exists = prepare(db, kBookkeepingExistsSql);
  if (sqlite3_step(exists.get()) != SQLITE_ROW) return versions;
  Statement statement = prepare(db, kBookkeepingSql);
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    versions.push_back(sqlite3_column_int64(statement.get(), 0));
  }
  return versions;
}

// Stops at the first row that fails. Migrations the file lacks are no error: with 1 to 3 known, a
// file recording 1 and 2 passes, while one recording 4 is refused.
void check_bookkeeping(sqlite3* db, const std::vector<bridge::Migration>& migrations) {
  Statement exists = prepare(db, kBookkeepingExistsSql);
  if (sqlite3_step(exists.get()) != SQLITE_ROW) {
    throw std::runtime_error("it is not a Ploverly database (it has no migration records)");
  }
  Statement statement = prepare(db, kBookkeepingSql);
  int rc;
  std::size_t rows = 0;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    ++rows;
    const long long version = sqlite3_column_int64(statement.get(), 0);
    const std::string label = "migration " + std::to_string(version);
    // SQLite reads NULL as 0 here, so a row without a success value is refused too.
    if (sqlite3_column_int(statement.get(), 1) == 0) {
      throw std::runtime_error(label + " is only partially applied");
    }
    auto bound = std::find_if(migrations.begin(), migrations.end(),
                              [&](const bridge::Migration& m) { return m.version == version; });
    if (bound == migrations.end()) {
      throw std::runtime_error(label + " is unknown to this version of Ploverly (the file comes " +
                               "from a newer version)");
    }
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement.get(), 2));
    // Built with an explicit length, so zero bytes inside count. SQLite returns a null pointer for
    // NULL or an empty blob, which a std::string must not be given.
    std::string checksum(bytes ? bytes : "",
                         static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 2)));
    // The checksum is computed from the text held now, so editing a migration that was already
    // applied makes existing files fail here.
    if (checksum != bridge::migration_checksum(bound->sql)) {
      throw std::runtime_error(label + " was applied from a different text");
    }
  }
  // The loop also ends on a read error; without this test the rows not reached would pass
  // unchecked.
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  if (rows == 0) throw std::runtime_error("it records no applied migrations");
}

// A file already at `to` is overwritten, and deleted on failure, so the caller must pass a name
// that is free. The target connection closes on leaving the try block, before the catch removes
// its files.
void copy_database_to(sqlite3* from, const std::filesystem::path& to) {
  std::error_code ignored;
  try {
    SqliteFile target = SqliteFile::open_read_write(to, true);
    // Done before the first page is copied, so the records are not first written under the default
    // permissions.
    make_private(to);
    sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", from, "main");
    if (backup == nullptr) throw std::runtime_error(sqlite3_errmsg(target.get()));
    int rc;
    // Whole steps, retried while the source is briefly locked by a writer.
    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      // Only these two codes allow the same step to be tried again; after any other the loop ends.
      sqlite3_sleep(20);
    }
    // Finished before rc is examined, so the backup is released on failure too. The target
    // connection may not be used for anything else until then.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errstr(rc));
    // The copy carries the source's WAL flag; a copy nobody writes to needs no log.
    if (sqlite3_exec(target.get(), "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(target.get()));
    }
  } catch (...) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      // += extends the file name itself, so x.db gives x.db-wal. Removal errors are ignored to let
      // the original exception through.
      std::filesystem::remove(std::filesystem::path(to) += suffix, ignored);
    }
    throw;
  }
}

std::string verify_database_file(const std::filesystem::path& file,
                                 const std::vector<bridge::Migration>& migrations) {
  try {
    SqliteFile copy = SqliteFile::open_read_only(file);
    std::string result = integrity_check(copy.get(), false);
    if (result != "ok") return "the integrity check failed: " + result;
    check_bookkeeping(copy.get(), migrations);
    // The migration records can be intact although a table was dropped later, so two tables are
    // looked up by name.
    for (const char* table : {"users", "farms"}) {
      auto names = table_names(copy.get());
      if (std::find(names.begin(), names.end(), table) == names.end()) {
        return std::string("it has no ") + table + " table";
      }
    }
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

void remove_empty_companions(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::path wal = file, shm = file;
  wal += "-wal";
  shm += "-shm";
  if (std::filesystem::exists(wal, error) && std::filesystem::file_size(wal, error) == 0 &&
      !error) {
    std::filesystem::remove(wal, error);
  }
  // The -shm file is an index into the log, so it goes only when no log is left, whether just
  // removed or never there.
  if (!std::filesystem::exists(wal, error)) std::filesystem::remove(shm, error);
}

void make_private(const std::filesystem::path& file) {
  std::error_code ignored;
  // `replace` sets exactly these two bits, taking away what group and others had.
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::perm_options::replace, ignored);
}

}  // namespace data
