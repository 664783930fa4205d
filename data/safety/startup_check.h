// What the host finds when it first looks at the data folder and the database file, before
// anything opens the file for use: a damaged or foreign file is moved aside (never overwritten)
// and the interface is told so; a folder it cannot write to is reported, not crashed on.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace data {

enum class FileCondition { kMissing, kHealthy, kDamaged, kForeign };

struct FileVerdict {
  FileCondition condition;
  std::string reason;  // why a file is damaged or foreign
};

// What start-up can tell without reading the whole file: the header (a database, and not shorter
// than the pages it declares), then, opened read-only (never changing it), the schema and the
// migration records (a file with tables but no applied migrations of this application is
// another application's).
FileVerdict inspect_database_file(const std::filesystem::path& file);

// The whole-file check (quick_check) of a file inspect_database_file found healthy; read-only.
FileVerdict check_whole_file(const std::filesystem::path& file);

// Renames the file and its -wal/-shm companions to "<file>.damaged-<UTC time>[-wal|-shm]";
// returns the new name of the file.
std::filesystem::path move_aside(const std::filesystem::path& file);

// The state the interface asks for at start. Thread-safe.
class StartupState {
 public:
  enum class Mode { kReady, kRecovery, kReadOnly };

  // Checks the folder and the file, moving a damaged or foreign file aside. Reads only the
  // header, the schema and the migration records; when the file may be used, the whole-file check
  // is left pending (see below).
  void check(const std::filesystem::path& data_dir, const std::filesystem::path& database_file);
  // True when check() left the whole-file check of `database_file` to be run.
  bool whole_file_check_pending() const;
  // Runs the pending whole-file check and moves a damaged file aside. Until it has finished,
  // require_ready() and report() wait for it, so nothing opens the file before its verdict.
  void run_whole_file_check();

  // Throws the recovery message while the user has not chosen how to go on, so nothing creates
  // a new, empty database behind their back.
  void require_ready() const;
  // The user chose: the database may be opened (and created) again.
  void resolve();
  bool ready() const;

  // {"mode": "ready"|"recovery"|"readOnly", "damagedFile"?, "reason"?, "message"?}
  nlohmann::json report() const;

 private:
  void set_aside(const FileVerdict& verdict);  // mutex_ held
  void wait_for_whole_file_check(std::unique_lock<std::mutex>& lock) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable checked_;
  bool pending_ = false;
  std::filesystem::path database_file_;
  Mode mode_ = Mode::kReady;
  std::string damaged_file_;
  std::string reason_;
  std::string message_;
};

}  // namespace data
