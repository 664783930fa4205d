// Puts the content of a checked database file (a backup or the copy inside an export) in place of
// the live database. The file is checked again, brought up to this version's schema on a scratch
// copy, and copied into the live connection inside one write transaction with SQLite's backup
// API, so the live file, its log and the open connection never disagree and a failure at any step
// leaves the current records exactly as they were.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "bridge/migration.h"
#include "data/safety/schema_match.h"

namespace data {

class BackupStore;
class DatabaseService;
class StartupState;

class Restorer {
 public:
  Restorer(DatabaseService& service, BackupStore& backups, StartupState& startup,
           std::filesystem::path data_dir, std::vector<bridge::Migration> migrations);

  // Throws "The file cannot be restored: <reason>" when `source` fails its checks (including any
  // trigger, view, table or index this version does not make), and other
  // user-facing texts when the copy fails; nothing is replaced then. Before replacing, the current
  // database is copied into the backups folder (unless it was set aside as damaged).
  void restore_from(const std::filesystem::path& source);

  // Folder for scratch files of imports and restores (created 0700).
  std::filesystem::path staging_folder() const;

 private:
  // What a new database of this version defines, made once in the staging folder.
  const std::vector<SchemaObject>& own_schema();

  DatabaseService& service_;
  BackupStore& backups_;
  StartupState& startup_;
  std::filesystem::path data_dir_;
  std::vector<bridge::Migration> migrations_;
  std::mutex own_schema_mutex_;
  std::optional<std::vector<SchemaObject>> own_schema_;  // guarded by own_schema_mutex_
};

}  // namespace data
