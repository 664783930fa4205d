/*
 * Brings a database up to a given list of migrations and keeps one bookkeeping row per applied
 * script. run_migrations() looks for another application's tables before its first write, creates
 * the bookkeeping table, and checks the recorded rows against the list. A listed "up" script
 * without a row goes to apply(), which runs it and inserts its row in one transaction, so neither
 * exists without the other. The duration is written afterwards, on its own, because it is known
 * only once the commit is done.
 */
#include "bridge/migration_runner.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>

#include "bridge/connection.h"
#include "bridge/errors.h"
#include "bridge/statement.h"
#include "bridge/transaction.h"
#include "core/digest.h"
#include "core/log.h"

namespace bridge {
namespace {

// The primary key on version allows one row per migration, whichever connection inserts it. IF NOT
// EXISTS lets this run on every start.
constexpr char kCreateTableSql[] = R"(CREATE TABLE IF NOT EXISTS _ploverly_migrations (
    version BIGINT PRIMARY KEY,
    description TEXT NOT NULL,
    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
    success BOOLEAN NOT NULL,
    checksum BLOB NOT NULL,
    execution_time BIGINT NOT NULL
))";

// Each comparison yields 0 or 1, so SUM counts matches; over no rows SUM is NULL, which COALESCE
// turns into 0. A file with users, farms and notes gives tables 3, bookkeeping 0, own 2.
constexpr char kOwnTablesSql[] =
    "SELECT COUNT(*) AS tables, "
    "COALESCE(SUM(name = '_ploverly_migrations'), 0) AS bookkeeping, "
    "COALESCE(SUM(name IN ('users', 'farms')), 0) AS own "
    "FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'";

// The lowest version is the one reported. kInsertSql writes only TRUE, so a FALSE row does not
// come from the statements here.
constexpr char kDirtyVersionSql[] =
    "SELECT version FROM _ploverly_migrations WHERE success = FALSE ORDER BY version LIMIT 1";

constexpr char kAppliedSql[] =
    "SELECT version, checksum FROM _ploverly_migrations ORDER BY version";

// The -1 stands until record_time() replaces it, and stays if that update fails. installed_on is
// left to its column default.
constexpr char kInsertSql[] =
    "INSERT INTO _ploverly_migrations (version, description, success, checksum, execution_time) "
    "VALUES (?1, ?2, TRUE, ?3, -1)";

constexpr char kRecordTimeSql[] =
    "UPDATE _ploverly_migrations SET execution_time = ?1 WHERE version = ?2";

// For statements that return no rows: a row counts as a failure here too.
void step_to_done(sqlite3* db, sqlite3_stmt* statement) {
  if (sqlite3_step(statement) != SQLITE_DONE) throw DatabaseError::from(db);
}

// Nothing is returned only on SQLITE_DONE; a locked or unreadable database throws instead of
// passing for one without failed rows.
std::optional<std::int64_t> dirty_version(sqlite3* db) {
  StatementPtr statement = prepare_statement(db, kDirtyVersionSql);
  int rc = sqlite3_step(statement.get());
  if (rc == SQLITE_ROW) return sqlite3_column_int64(statement.get(), 0);
  if (rc != SQLITE_DONE) throw DatabaseError::from(db);
  return std::nullopt;
}

// Rows are taken whatever their success flag, so run_migrations() must rule out failed ones first.
std::map<std::int64_t, std::string> applied_checksums(sqlite3* db) {
  std::map<std::int64_t, std::string> applied;
  StatementPtr statement = prepare_statement(db, kAppliedSql);
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    // SQLite owns these bytes only until the next step, hence the copy. A zero-length blob comes
    // back as a null pointer and becomes an empty string, which matches no 48-byte digest.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement.get(), 1));
    int size = sqlite3_column_bytes(statement.get(), 1);
    applied[sqlite3_column_int64(statement.get(), 0)] =
        bytes == nullptr ? std::string() : std::string(bytes, static_cast<std::size_t>(size));
  }
  // Any other end of the loop means the list may be cut short, and the versions left out would
  // look pending and run again.
  if (rc != SQLITE_DONE) throw DatabaseError::from(db);
  return applied;
}

// SQLITE_STATIC makes SQLite read the caller's buffers without copying; both strings outlive the
// statement, which is finalized on return.
void insert_record(sqlite3* db, const Migration& migration, const std::string& checksum) {
  StatementPtr statement = prepare_statement(db, kInsertSql);
  sqlite3_bind_int64(statement.get(), 1, migration.version);
  sqlite3_bind_text64(statement.get(), 2, migration.description.data(),
                      migration.description.size(), SQLITE_STATIC, SQLITE_UTF8);
  sqlite3_bind_blob64(statement.get(), 3, checksum.data(), checksum.size(), SQLITE_STATIC);
  step_to_done(db, statement.get());
}

void record_time(sqlite3* db, std::int64_t version, std::int64_t nanoseconds) {
  StatementPtr statement = prepare_statement(db, kRecordTimeSql);
  sqlite3_bind_int64(statement.get(), 1, nanoseconds);
  sqlite3_bind_int64(statement.get(), 2, version);
  step_to_done(db, statement.get());
}

// SQLite's schema changes are transactional, so a script that fails half-way leaves neither its
// tables nor its row. When the connection is already in a transaction the guard is a savepoint,
// and the work lasts only if that outer transaction commits.
void apply(Connection& connection, const Migration& migration, const std::string& checksum) {
  auto started = std::chrono::steady_clock::now();
  try {
    Transaction transaction(connection);
    connection.exec_script(migration.sql);
    insert_record(connection.handle(), migration, checksum);
    transaction.commit();
  } catch (const std::exception& e) {
    // The guard was destroyed while the exception left the try block, so its rollback has already
    // been attempted here.
    throw std::runtime_error("while executing migration " + std::to_string(migration.version) +
                             ": " + e.what());
  }
  // Taken after the commit, so the figure covers the script, the row insert and the commit.
  auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now() - started)
                     .count();
  try {
    record_time(connection.handle(), migration.version, elapsed);
  } catch (const std::exception& e) {
    // The migration itself is committed; only its timing is lost.
    logging::warn("migration " + std::to_string(migration.version) +
                  ": could not record its execution time: " + e.what());
  }
  logging::info("applied migration " + std::to_string(migration.version) + " " +
                migration.description);
}

}  // namespace

// The digest is raw bytes that may include zeros, so the length is passed explicitly. Changing
// even a line ending in a script changes the result.
std::string migration_checksum(std::string_view sql) {
  const core::Sha384Digest digest = core::sha384(sql);
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// An empty file has 0 tables and is not foreign. One with only a users table gives tables 1,
// bookkeeping 0, own 1 and is foreign; adding farms makes own 2 and it is accepted. The query is a
// bare aggregate, so row 0 exists even then.
bool holds_foreign_schema(Connection& connection) {
  auto row = connection.select(kOwnTablesSql).at(0);
  return row.at("tables").get<std::int64_t>() > 0 &&
         row.at("bookkeeping").get<std::int64_t>() == 0 && row.at("own").get<std::int64_t>() < 2;
}

void run_migrations(Connection& connection, const std::vector<Migration>& migrations) {
  sqlite3* db = connection.handle();
  // Migrating would add our tables to someone else's file.
  if (holds_foreign_schema(connection)) {
    throw std::runtime_error(
        "the database file belongs to another application (it has neither Ploverly's migration "
        "records nor its users and farms tables); it was left unchanged");
  }
  connection.exec_script(kCreateTableSql);

  // Must precede the reads below, which would take a failed row for an applied one.
  if (auto dirty = dirty_version(db)) {
    throw std::runtime_error("migration " + std::to_string(*dirty) +
                             " is partially applied; repair the database before loading it");
  }

  // Read once and not updated by the loop below: an "up" version listed twice while pending would
  // run again, fail on the primary key at the latest, and have that second run rolled back.
  std::map<std::int64_t, std::string> applied = applied_checksums(db);
  for (const auto& [version, checksum] : applied) {
    // Any entry of the list counts, a "down" one included: only unknown versions are refused.
    bool bound = std::any_of(migrations.begin(), migrations.end(), [&](const Migration& migration) {
      return migration.version == version;
    });
    if (!bound) {
      throw std::runtime_error("migration " + std::to_string(version) +
                               " was previously applied but is missing in the resolved migrations");
    }
  }

  for (const Migration& migration : migrations) {
    // "Down" entries are never run and their checksums are not compared.
    if (migration.kind != MigrationKind::kUp) continue;
    std::string checksum = migration_checksum(migration.sql);
    if (auto found = applied.find(migration.version); found != applied.end()) {
      if (found->second != checksum) {
        throw std::runtime_error("migration " + std::to_string(migration.version) +
                                 " was previously applied but has been modified");
      }
      continue;
    }
    apply(connection, migration, checksum);
  }
}

}  // namespace bridge
