/*
 * Replaces the live database's content with that of a chosen file. restore_from verifies the
 * source, copies it to a scratch file, upgrades that copy and compares its schema with a freshly
 * built one. Only then does it back up the current records and copy the pages into the open live
 * connection. The order matters: every check on the file comes before the first step that touches
 * the live side. Scratch files live in the staging folder and are removed when their owners leave
 * scope.
 */
#include "data/safety/restore.h"

#include <sqlite3.h>

#include <stdexcept>
#include <system_error>

#include "bridge/connection.h"
#include "bridge/migration_runner.h"
#include "core/log.h"
#include "core/random.h"
#include "data/database_service.h"
#include "data/safety/backup_store.h"
#include "data/safety/sqlite_file.h"
#include "data/safety/startup_check.h"
#include "schema/step_runner.h"
#include "schema/upgrade.h"
#include "schema/upgrade_progress.h"

namespace data {
namespace {

namespace fs = std::filesystem;

constexpr char kPageSizeSql[] = "PRAGMA page_size";

int page_size(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, kPageSizeSql, -1, &statement, nullptr);
  // If preparing fails the statement stays null; stepping it then does not return a row, so the
  // size is 0, and finalizing null does nothing.
  int size = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
  sqlite3_finalize(statement);
  return size;
}

// Deletes a scratch database and whatever companions SQLite left beside it.
struct ScratchFile {
  fs::path path;
  ~ScratchFile() {
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      fs::path file = path;
      file += suffix;
      // The error code overload keeps the destructor from throwing when a companion does not
      // exist.
      fs::remove(file, ignored);
    }
  }
};

}  // namespace

Restorer::Restorer(DatabaseService& service, BackupStore& backups, StartupState& startup,
                   fs::path data_dir, std::vector<bridge::Migration> migrations)
    : service_(service),
      backups_(backups),
      startup_(startup),
      data_dir_(std::move(data_dir)),
      migrations_(std::move(migrations)) {}

fs::path Restorer::staging_folder() const {
  fs::path folder = data_dir_ / "staging";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw std::runtime_error("cannot create " + folder.string() + ": " + error.message());
  // Set on each call, so a folder that already existed with wider permissions is narrowed too.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  return folder;
}

const std::vector<SchemaObject>& Restorer::own_schema() {
  // Held during the whole build, so a second caller waits instead of building its own. The
  // reference returned stays valid after unlocking because the value is set once and not replaced.
  std::lock_guard lock(own_schema_mutex_);
  if (!own_schema_) {
    // Declared before the connection, so it is destroyed after it and the file is deleted only
    // once the database is closed.
    ScratchFile fresh{staging_folder() / ("schema-" + core::random_hex(8) + ".db")};
    auto work = bridge::Connection::open(fresh.path);
    bridge::run_migrations(*work, migrations_);
    schema::UpgradeProgress progress;
    schema::upgrade_schema(*work, progress);
    own_schema_ = schema_objects(work->handle());
  }
  return *own_schema_;
}

void Restorer::restore_from(const fs::path& source) {
  // Reading a file in WAL mode leaves empty companions beside it.
  struct Tidy {
    const fs::path& source;
    // Being declared first, this runs last, when the read-only connection to the source has
    // already been closed.
    ~Tidy() { remove_empty_companions(source); }
  } tidy{source};
  std::string problem = verify_database_file(source, migrations_);
  if (!problem.empty()) throw std::runtime_error("The file cannot be restored: " + problem + ".");

  // The source (possibly a kept backup) is never written: the upgrade works on a scratch copy.
  ScratchFile scratch{staging_folder() / ("restore-" + core::random_hex(8) + ".db")};
  {
    SqliteFile from = SqliteFile::open_read_only(source);
    copy_database_to(from.get(), scratch.path);
  }
  {
    auto work = bridge::Connection::open(scratch.path);
    bridge::run_migrations(*work, migrations_);
    schema::UpgradeProgress progress;
    try {
      schema::upgrade_schema(*work, progress);
    } catch (const schema::UpgradeError& e) {
      throw std::runtime_error(std::string("The file cannot be restored: ") + e.what());
    }
    // Leaving WAL mode folds the log into the main file, and SQLite can change the page size below
    // only outside WAL mode.
    work->exec_script("PRAGMA journal_mode = DELETE");
    // After the upgrade, so what older versions made and this one replaced is not counted. Full
    // definitions are compared, not names: a table without a CHECK, NOT NULL or foreign key,
    // with an extra column, another default or a CHECK of its own is refused like a trigger.
    const SchemaDifferences differences =
        schema_differences(own_schema(), schema_objects(work->handle()));
    if (!differences.empty()) {
      throw std::runtime_error("The file cannot be restored: " + differences.describe() +
                               "; nothing was changed.");
    }
  }

  // Without a usable current database there is nothing to back up, so the startup state is
  // resolved instead, before the live connection is requested.
  const bool had_database = startup_.ready();
  if (had_database) {
    backups_.create(
        [&](const fs::path& to) {
          SqliteFile current = SqliteFile::open_read_only(data_dir_ / "acrewise.db");
          copy_database_to(current.get(), to);
        },
        BackupClock::now(), BackupKind::kBeforeRestore);
  } else {
    startup_.resolve();
  }

  try {
    bridge::Lease live = service_.getDatabase();
    // SQLite refuses to start a backup into a connection with an open transaction; asking first
    // gives a message the user can act on.
    if (live->in_transaction()) {
      throw std::runtime_error("A change is still being saved; try again in a moment.");
    }
    SqliteFile work = SqliteFile::open_read_write(scratch.path, false);
    // A live database in WAL mode only accepts pages of its own size.
    if (int wanted = page_size(live->handle()); wanted != page_size(work.get())) {
      std::string sql = "PRAGMA page_size = " + std::to_string(wanted);
      sqlite3_exec(work.get(), sql.c_str(), nullptr, nullptr, nullptr);
      if (sqlite3_exec(work.get(), "VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string("cannot prepare the file: ") +
                                 sqlite3_errmsg(work.get()));
      }
    }
    sqlite3_backup* backup = sqlite3_backup_init(live->handle(), "main", work.get(), "main");
    if (backup == nullptr) {
      throw std::runtime_error(std::string("cannot replace the database: ") +
                               sqlite3_errmsg(live->handle()));
    }
    int rc;
    // -1 copies all pages in one step. Busy and locked are temporary, so the step is repeated
    // after 20 ms; any other result ends the loop.
    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      sqlite3_sleep(20);
    }
    // Finishing releases the backup and rolls back an incomplete copy. rc still holds the last
    // step's result, which decides success.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
      throw std::runtime_error(std::string("cannot replace the database: ") + sqlite3_errstr(rc));
    }
  } catch (...) {
    if (!had_database) logging::warn("restore failed after the damaged file was set aside");
    throw;
  }
  logging::info("database replaced from " + source.filename().string());
}

}  // namespace data
