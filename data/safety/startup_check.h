// What the host finds when it first looks at the data folder and the database file, before
// anything opens the file for use: a damaged or foreign file is moved aside (never overwritten)
// and the interface is told so; a folder it cannot write to is reported, not crashed on.
#pragma once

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

// Opens the file read-only (never changing it) and runs the quick check.
FileVerdict inspect_database_file(const std::filesystem::path& file);

// Renames the file and its -wal/-shm companions to "<file>.damaged-<UTC time>[-wal|-shm]";
// returns the new name of the file.
std::filesystem::path move_aside(const std::filesystem::path& file);

// The state the interface asks for at start. Thread-safe.
class StartupState {
 public:
  enum class Mode { kReady, kRecovery, kReadOnly };

  // Checks the folder and the file, moving a damaged or foreign file aside.
  void check(const std::filesystem::path& data_dir, const std::filesystem::path& database_file);

  // Throws the recovery message while the user has not chosen how to go on, so nothing creates
  // a new, empty database behind their back.
  void require_ready() const;
  // The user chose: the database may be opened (and created) again.
  void resolve();
  bool ready() const;

  // {"mode": "ready"|"recovery"|"readOnly", "damagedFile"?, "reason"?, "message"?}
  nlohmann::json report() const;

 private:
  mutable std::mutex mutex_;
  Mode mode_ = Mode::kReady;
  std::string damaged_file_;
  std::string reason_;
  std::string message_;
};

}  // namespace data
