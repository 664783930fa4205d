// Everything that keeps the records safe beyond the live connection: the start-up check of the
// file, verified automatic and manual backups, restore, export archives and imports, and the
// chunked transfers that carry archives between the page and the host.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/migration.h"
#include "data/safety/backup_store.h"
#include "data/safety/restore.h"
#include "data/safety/startup_check.h"

namespace data {

class DatabaseService;

class DataSafety {
 public:
  DataSafety(DatabaseService& service, std::filesystem::path data_dir,
             std::vector<bridge::Migration> migrations, std::string app_version);
  ~DataSafety();  // stops the backup worker
  DataSafety(const DataSafety&) = delete;
  DataSafety& operator=(const DataSafety&) = delete;

  // Checks the folder and the file's header, schema and migration records (moving a damaged one
  // aside), deletes what killed imports and backups left behind, and starts the whole-file check
  // on a thread of its own; the data service opens nothing until that check has passed, and
  // refuses to open the database until the user has chosen how to recover from a damaged one.
  void check_at_start();
  // Backs up on a worker thread once the database is first opened and then quiet (neither it nor
  // its log written) for `quiet`, then every `period`, whenever the database changed.
  void start_worker(std::chrono::milliseconds period,
                    std::chrono::milliseconds quiet = std::chrono::seconds(10));

  StartupState& startup() { return startup_; }

  // The start-up state; once the file may be used, its schema is brought up to date first, and a
  // schema step that fails answers {"mode": "upgradeFailed", "message"} (each ask tries again).
  nlohmann::json startup_report();
  // {"active", "unit", "done", "total"} of the schema step under way; never waits for it.
  nlohmann::json upgrade_progress() const;
  BackupStore& backups() { return backups_; }

  // A verified backup now; throws the reason when it could not be made.
  BackupInfo backup_now();
  // The automatic step: a backup when the database is open and changed since the last one.
  void backup_if_changed();
  void restore_backup(const std::string& name);
  // Leaves recovery with a new, empty database.
  void start_empty();

  // Writes "<data_dir>/exports/ploverly-export-<time>.zip"; {name, folder, size, manifest}.
  nlohmann::ordered_json export_archive();
  // Up to `max_bytes` of an export from `offset`, base64; {data, size, done}.
  nlohmann::ordered_json read_export(const std::string& name, std::uint64_t offset);

  // Uploads of a file to import: begin, append base64 chunks in order, then import.
  std::string begin_upload();
  std::uint64_t append_upload(const std::string& id, const std::string& base64);
  // An export archive or a database backup file; the upload is deleted afterwards either way.
  nlohmann::ordered_json import_upload(const std::string& id);
  // Same for a file already on disk (tests, desktop file choosers).
  nlohmann::ordered_json import_file(const std::filesystem::path& file);

  std::filesystem::path exports_folder() const;

 private:
  std::filesystem::path upload_path(const std::string& id) const;
  void worker_loop(std::chrono::milliseconds period, std::chrono::milliseconds quiet);
  // Scratch files of imports and exports, unfinished backups, and the empty -wal/-shm files a
  // read of a backup leaves: nothing of this kind is in use when the host starts.
  void remove_leftovers();

  DatabaseService& service_;
  std::filesystem::path data_dir_;
  std::filesystem::path database_file_;
  std::vector<bridge::Migration> migrations_;
  std::string app_version_;
  StartupState startup_;
  BackupStore backups_;
  Restorer restorer_;
  std::mutex replace_mutex_;  // one restore or import at a time

  std::mutex worker_mutex_;
  std::condition_variable worker_wake_;
  bool stopping_ = false;        // guarded by worker_mutex_
  bool open_requested_ = false;  // guarded by worker_mutex_
  std::thread worker_;
  std::thread whole_file_check_;
};

}  // namespace data
