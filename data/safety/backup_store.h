// The backups folder: verified copies of the database named by their UTC time, listed newest
// first and thinned to the last 7 daily, 4 weekly and 12 monthly copies.
//
// A copy is written as "<name>.partial", checked (full integrity check and migration records)
// and only then renamed to "acrewise-YYYYMMDDTHHMMSS.mmmZ.db"; so every *.db file here passed its
// check when it was made, and a copy that fails is deleted and never listed.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/migration.h"

namespace data {

struct BackupInfo {
  std::string name;        // file name inside the backups folder
  std::string created_at;  // "YYYY-MM-DDTHH:MM:SS.mmmZ"
  std::uintmax_t size = 0;
  bool verified = true;
  bool before_restore = false;
};

// Copies taken just before a restore or import replaced the records ("...Z.before-restore.db")
// are thinned apart from the others: a later backup of the same day must not take the only copy
// of what was replaced. The newest few are kept.
enum class BackupKind { kRegular, kBeforeRestore };

using BackupClock = std::chrono::system_clock;

// Of backups taken at `times`, the indexes to delete so that the newest copy of each of the 7
// most recent days, 4 most recent weeks (Monday to Sunday, UTC) and 12 most recent months stays.
std::vector<std::size_t> backups_to_delete(const std::vector<BackupClock::time_point>& times);

class BackupStore {
 public:
  // Copies into the folder `<data_dir>/backups` (created 0700 when needed).
  BackupStore(std::filesystem::path data_dir, std::vector<bridge::Migration> migrations);

  const std::filesystem::path& folder() const { return folder_; }

  // Newest first.
  std::vector<BackupInfo> list() const;

  // Writes a copy with `copy` (given the path to create), verifies it and thins the folder.
  // Throws with the reason when the copy could not be written or failed its check (the copy is
  // deleted and the failure logged). `now` names the copy.
  BackupInfo create(const std::function<void(const std::filesystem::path&)>& copy,
                    BackupClock::time_point now = BackupClock::now(),
                    BackupKind kind = BackupKind::kRegular);

  // True when the database file (or its log) changed after the newest backup was written, or
  // when there is no backup yet.
  bool changed_since_last_backup(const std::filesystem::path& database_file) const;

  // The file of a listed backup; throws "no such backup: <name>" for anything else (names come
  // from the page, so they never reach the file system unchecked).
  std::filesystem::path file_of(const std::string& name) const;

 private:
  void thin();

  std::filesystem::path folder_;
  std::vector<bridge::Migration> migrations_;
  mutable std::mutex mutex_;  // one backup or thinning at a time
};

// "acrewise-YYYYMMDDTHHMMSS.mmmZ.db" (or "...Z.before-restore.db") for `time`, and its inverse
// (nullopt for other names).
std::string backup_name(BackupClock::time_point time, BackupKind kind = BackupKind::kRegular);
std::optional<BackupClock::time_point> backup_time(const std::string& name);
BackupKind backup_kind(const std::string& name);
// "YYYY-MM-DDTHH:MM:SS.mmmZ"
std::string iso_time(BackupClock::time_point time);

}  // namespace data
