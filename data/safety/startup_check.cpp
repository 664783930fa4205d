/*
 * Decides at start whether the database file may be used and holds that decision for the other
 * threads. StartupState::check makes a quick inspection and, for a healthy file with content,
 * leaves a slower check pending. run_whole_file_check must then be called, since require_ready,
 * ready and report block until it has cleared pending_. A bad verdict from either check goes
 * through set_aside, which picks recovery or read-only mode. The mode, its texts and pending_ are
 * all guarded by mutex_.
 */
#include "data/safety/startup_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "core/files.h"
#include "core/log.h"
#include "data/safety/backup_store.h"
#include "data/safety/sqlite_file.h"

namespace data {
namespace {

namespace fs = std::filesystem;

constexpr char kRecoveryError[] =
    "The database needs your decision first: it was damaged and has been set aside. Choose how "
    "to continue on the recovery screen.";

std::string compact_time() {
  std::string name = backup_name(BackupClock::now());  // acrewise-YYYYMMDDTHHMMSS.mmmZ.db
  // Cuts 9 characters from the front and 3 from the end: the 32 characters of the form above leave
  // the 20 of the time. A changed prefix or extension in backup_name must be matched here.
  return name.substr(9, name.size() - 9 - 3);
}

// Root may write anywhere its permissions say it cannot, so try instead of asking access().
std::string write_problem(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return "cannot be created (" + error.message() + ")";
  // The process id keeps two instances that start together from using the same probe file.
  fs::path probe = dir / (".write-test-" + std::to_string(getpid()));
  int fd = core::create_new_file(probe, true);
  if (fd < 0)
    return "is not writable (" + std::error_code(errno, std::generic_category()).message() + ")";
  ::close(fd);
  fs::remove(probe, error);
  return "";
}

}  // namespace

FileVerdict inspect_database_file(const fs::path& file) {
  std::error_code error;
  // symlink_status does not follow links, so a link to nowhere counts as present and is reported
  // as damaged below, not as missing. A link to a regular file passes.
  if (!fs::exists(fs::symlink_status(file, error))) return {FileCondition::kMissing, ""};
  if (!fs::is_regular_file(file, error)) {
    return {FileCondition::kDamaged, "it is not a regular file"};
  }
  // An empty file is what SQLite makes of a new database; it holds nothing to lose.
  const std::uintmax_t size = fs::file_size(file, error);
  if (size == 0 && !error) return {FileCondition::kHealthy, ""};
  unsigned char header[100] = {};
  {
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // The 16 bytes compared are the 15 visible characters and the terminating zero, which belongs
    // to SQLite's header.
    if (in.gcount() < 16 || std::memcmp(header, "SQLite format 3", 16) != 0) {
      return {FileCondition::kDamaged, "file is not a database"};
    }
    // Reads a big-endian 32-bit number: bytes 0, 0, 1, 2 give 258.
    auto number = [&](int at) {
      return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) |
             (std::uint32_t{header[at + 2]} << 8) | header[at + 3];
    };
    // The page size is two big-endian bytes: 16 and 0 give 4096. 65536 does not fit in them, so
    // SQLite stores it as 1.
    const std::uint32_t page = (std::uint32_t{header[16]} << 8 | header[17]) == 1
                                   ? 65536
                                   : (std::uint32_t{header[16]} << 8 | header[17]);
    // The page count is only valid when written by the same change as the counter beside it,
    // and a checkpoint cut short may have written the header before the pages its log still
    // holds (a log shorter than its own 32-byte header holds none).
    fs::path wal = file;
    wal += "-wal";
    const std::uintmax_t wal_size = fs::file_size(wal, error);
    // For a missing log file_size sets the error and returns the largest possible number, so the
    // size means something only without an error.
    const bool log_holds_pages = !error && wal_size >= 32;
    // Ten pages of 4096 bytes need 40960, so a file of 36864 is damaged. The product is taken in
    // 64 bits because it can exceed 32. A file longer than declared passes.
    if (in.gcount() < 100 ||
        (!log_holds_pages && number(92) == number(24) && std::uint64_t{number(28)} * page > size)) {
      return {FileCondition::kDamaged, "the file is shorter than the database it holds"};
    }
  }
  try {
    SqliteFile db = SqliteFile::open_read_only(file);
    auto tables = table_names(db.get());
    // A database without tables is healthy although it records no migrations; only tables without
    // records mark it as foreign.
    if (!tables.empty() && applied_versions(db.get()).empty()) {
      return {FileCondition::kForeign, "it is another application's database"};
    }
    return {FileCondition::kHealthy, ""};
  } catch (const std::exception& e) {
    return {FileCondition::kDamaged, e.what()};
  }
}

// quick_check skips comparing index contents with their tables, which makes it faster than the
// full check verify_database_file runs.
FileVerdict check_whole_file(const fs::path& file) {
  try {
    SqliteFile db = SqliteFile::open_read_only(file);
    std::string result = integrity_check(db.get(), true);
    if (result != "ok") return {FileCondition::kDamaged, "quick check: " + result};
    return {FileCondition::kHealthy, ""};
  } catch (const std::exception& e) {
    return {FileCondition::kDamaged, e.what()};
  }
}

fs::path move_aside(const fs::path& file) {
  fs::path target = file;
  target += ".damaged-" + compact_time();
  // Companions first: a log left beside a new file of the old name would be replayed into it.
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path companion = file;
    companion += suffix;
    std::error_code error;
    if (fs::exists(companion, error)) {
      // The companions take the new name plus their suffix, so SQLite still finds the log when the
      // set-aside file is opened.
      fs::path moved = target;
      moved += suffix;
      fs::rename(companion, moved);
    }
  }
  // The throwing form of rename is used so that set_aside learns of a failure.
  fs::rename(file, target);
  return target;
}

void StartupState::check(const fs::path& data_dir, const fs::path& database_file) {
  std::lock_guard lock(mutex_);
  mode_ = Mode::kReady;
  pending_ = false;
  database_file_ = database_file;
  damaged_file_.clear();
  reason_.clear();
  message_.clear();
  // The folder comes first, because moving a bad file aside needs a writable folder as well.
  if (std::string problem = write_problem(data_dir); !problem.empty()) {
    mode_ = Mode::kReadOnly;
    message_ = "The data folder " + data_dir.string() + " " + problem +
               ", so Ploverly cannot keep your records there. Make the folder writable, or start "
               "Ploverly with --data-dir and a folder you can write to, then start it again.";
    logging::error(message_);
    return;
  }
  FileVerdict verdict = inspect_database_file(database_file);
  if (verdict.condition == FileCondition::kDamaged ||
      verdict.condition == FileCondition::kForeign) {
    set_aside(verdict);
    return;
  }
  std::error_code error;
  // A missing or empty file has nothing to check, so nobody has to wait. Otherwise the mode is
  // already kReady, and only pending_ holds the readers back.
  pending_ =
      verdict.condition == FileCondition::kHealthy && fs::file_size(database_file, error) > 0;
}

bool StartupState::whole_file_check_pending() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

void StartupState::run_whole_file_check() {
  fs::path file;
  {
    std::lock_guard lock(mutex_);
    if (!pending_) return;
    // The path is copied so that the long read runs without the lock and whole_file_check_pending
    // can still answer.
    file = database_file_;
  }
  FileVerdict verdict = check_whole_file(file);
  {
    std::lock_guard lock(mutex_);
    // The mode is set before pending_ is cleared, under one lock, so a woken thread cannot see
    // kReady for a file just found damaged.
    if (verdict.condition == FileCondition::kDamaged) set_aside(verdict);
    pending_ = false;
  }
  checked_.notify_all();
}

// The caller passes the lock already held. It is released while waiting and held again on return,
// so the caller reads the mode under that same lock.
void StartupState::wait_for_whole_file_check(std::unique_lock<std::mutex>& lock) const {
  checked_.wait(lock, [this] { return !pending_; });
}

// Must not lock mutex_ itself, as it is not recursive. Recovery is entered only once the move has
// succeeded; if it fails, the damaged file still has its name, and read-only mode keeps it from
// being opened.
void StartupState::set_aside(const FileVerdict& verdict) {
  try {
    fs::path moved = move_aside(database_file_);
    mode_ = Mode::kRecovery;
    damaged_file_ = moved.filename().string();
    reason_ = verdict.reason;
    logging::error("the database file could not be used (" + verdict.reason +
                   "); it was moved to " + moved.string());
  } catch (const std::exception& e) {
    mode_ = Mode::kReadOnly;
    message_ = "The database file " + database_file_.string() + " is damaged (" + verdict.reason +
               ") and could not be moved aside: " + e.what();
    logging::error(message_);
  }
}

void StartupState::require_ready() const {
  std::unique_lock lock(mutex_);
  wait_for_whole_file_check(lock);
  if (mode_ == Mode::kRecovery) throw std::runtime_error(kRecoveryError);
  if (mode_ == Mode::kReadOnly) throw std::runtime_error(message_);
}

// Lifts recovery only. Read-only mode stays until check() runs again, since the user's choice does
// not make the folder writable.
void StartupState::resolve() {
  std::lock_guard lock(mutex_);
  if (mode_ == Mode::kRecovery) mode_ = Mode::kReady;
}

// Can block for the length of the whole-file check; whole_file_check_pending does not wait for it.
bool StartupState::ready() const {
  std::unique_lock lock(mutex_);
  wait_for_whole_file_check(lock);
  return mode_ == Mode::kReady;
}

nlohmann::json StartupState::report() const {
  std::unique_lock lock(mutex_);
  wait_for_whole_file_check(lock);
  switch (mode_) {
    case Mode::kReady:
      return {{"mode", "ready"}};
    case Mode::kRecovery:
      return {{"mode", "recovery"}, {"damagedFile", damaged_file_}, {"reason", reason_}};
    case Mode::kReadOnly:
      return {{"mode", "readOnly"}, {"message", message_}};
  }
  return nullptr;
}

}  // namespace data
