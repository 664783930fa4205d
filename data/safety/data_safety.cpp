/*
 * Ties the record safety work together: start-up check, automatic and manual backups, restore,
 * exports, and chunked uploads that end in an import. Paths that read or copy the live database
 * first ask the start-up state whether it may be used, then let the service open and upgrade it.
 * Restores and both kinds of import end in the same restorer call, under one mutex. A worker
 * thread makes the automatic backups; it sleeps until the service's open check has succeeded once,
 * and shares two flags with the other threads under its own mutex.
 */
#include "data/safety/data_safety.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "core/base64.h"
#include "core/log.h"
#include "core/random.h"
#include "data/database_service.h"
#include "data/safety/archive.h"
#include "data/safety/sqlite_file.h"
#include "schema/step_runner.h"

namespace data {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Not a multiple of 3 (524288 leaves 2), so a full chunk ends in padding and each answer must be
// decoded separately before the bytes are joined.
constexpr std::uint64_t kExportChunk = 512 * 1024;  // ~700 KB of base64 per answer
// Limit of 4 GiB on the decoded bytes of one upload, counted over all its chunks.
constexpr std::uint64_t kMaxUpload = 4ULL << 30;
constexpr char kExportPrefix[] = "ploverly-export-";
constexpr char kUploadPrefix[] = "upload-";

// Every started group of 3 bytes takes 4 characters: 5 bytes give (5 + 2) / 3 = 2 groups, so 8
// characters.
std::string to_base64(const std::string& bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  auto size = core::base64_encode_block(
      text.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  text.resize(static_cast<std::size_t>(size));
  return text;
}

// Decodes one chunk complete in itself. The length test comes first because the buffer is sized as
// 3 bytes for every 4 characters.
std::string from_base64(const std::string& text) {
  if (text.size() % 4 != 0) throw std::invalid_argument("invalid upload chunk: not base64");
  std::string bytes(text.size() / 4 * 3, '\0');
  long size = core::base64_decode_block(reinterpret_cast<unsigned char*>(bytes.data()), text.data(),
                                        text.size());
  if (size < 0) throw std::invalid_argument("invalid upload chunk: not base64");
  // DecodeBlock counts the padding as bytes.
  std::size_t padding = 0;
  // At most two '=' are counted: "TQ==" decodes to 3 bytes, 2 of them padding, so 1 byte stays.
  for (auto c = text.rbegin(); c != text.rend() && *c == '=' && padding < 2; ++c) ++padding;
  bytes.resize(static_cast<std::size_t>(size) - padding);
  return bytes;
}

// Accepts just the form begin_upload hands out: 16 random bytes as 32 lowercase hex digits. No
// slash or dot passes, so an id cannot name a path outside the staging folder.
bool is_hex_id(const std::string& id) {
  return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A file shorter than `count` gives the bytes it has, and one that cannot be opened gives an empty
// text, so callers compare prefixes without a separate error path.
std::string first_bytes(const fs::path& file, std::size_t count) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

DataSafety::DataSafety(DatabaseService& service, fs::path data_dir,
                       std::vector<bridge::Migration> migrations, std::string app_version)
    : service_(service),
      data_dir_(data_dir),
      database_file_(data_dir / "acrewise.db"),
      migrations_(migrations),
      app_version_(std::move(app_version)),
      backups_(data_dir, migrations),
      restorer_(service, backups_, startup_, data_dir, migrations) {
  // Runs the readiness check before setting the flag: if it throws, the worker is not woken and no
  // backup starts on a file that may not be used.
  service_.set_open_check([this] {
    startup_.require_ready();
    {
      std::lock_guard lock(worker_mutex_);
      open_requested_ = true;
    }
    worker_wake_.notify_all();
  });
}

// The flag is set under the mutex so a worker about to sleep cannot miss it. A backup under way is
// finished before the join returns, and the whole-file check, which is given no stop signal here,
// is waited for as well.
DataSafety::~DataSafety() {
  {
    std::lock_guard lock(worker_mutex_);
    stopping_ = true;
  }
  worker_wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  if (whole_file_check_.joinable()) whole_file_check_.join();
}

void DataSafety::check_at_start() {
  startup_.check(data_dir_, database_file_);
  remove_leftovers();
  // Assigning to a std::thread that is still joinable ends the process, so a check from an earlier
  // call is joined first.
  if (whole_file_check_.joinable()) whole_file_check_.join();
  if (startup_.whole_file_check_pending()) {
    // Off the way to the first byte: the page loads meanwhile and its first call waits for it.
    whole_file_check_ = std::thread([this] { startup_.run_whole_file_check(); });
  }
}

// Opens the database only in mode "ready". A failed upgrade replaces the report, while other open
// errors are logged and the report still says "ready".
nlohmann::json DataSafety::startup_report() {
  nlohmann::json report = startup_.report();
  if (report["mode"] != "ready") return report;
  service_.retry_upgrade();
  try {
    service_.getDatabase();
  } catch (const schema::UpgradeError& e) {
    return {{"mode", "upgradeFailed"}, {"message", e.what()}};
  } catch (const std::exception& e) {
    // Any other failure to open is the screens' to report, as before.
    logging::warn(std::string("opening the database at start: ") + e.what());
  }
  return report;
}

nlohmann::json DataSafety::upgrade_progress() const {
  return service_.upgrade_progress().snapshot();
}

void DataSafety::remove_leftovers() {
  std::error_code error;
  // With the error code overload a missing folder gives an empty loop instead of an exception.
  for (const auto& entry : fs::directory_iterator(data_dir_ / "staging", error)) {
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
    logging::info("removed " + entry.path().filename().string() + " left in staging");
  }
  for (const auto& entry : fs::directory_iterator(backups_.folder(), error)) {
    const std::string name = entry.path().filename().string();
    std::error_code ignored;
    if (name.find(".partial") != std::string::npos) {
      fs::remove(entry.path(), ignored);
      logging::info("removed the unfinished backup file " + name);
    } else if (name.ends_with("-wal") || name.ends_with("-shm")) {
      // Both suffixes are 4 characters long, so "x.db-wal" and "x.db-shm" both lead back to
      // "x.db".
      remove_empty_companions(entry.path().parent_path() / name.substr(0, name.size() - 4));
    }
  }
}

// Call at most once: assigning over a running thread would end the process.
void DataSafety::start_worker(std::chrono::milliseconds period, std::chrono::milliseconds quiet) {
  worker_ = std::thread([this, period, quiet] { worker_loop(period, quiet); });
}

void DataSafety::worker_loop(std::chrono::milliseconds period, std::chrono::milliseconds quiet) {
  std::unique_lock lock(worker_mutex_);
  // The first backup follows the interface's own first open, so starting the host alone never
  // creates or touches the file; and it waits for a quiet moment, away from the sign-in.
  worker_wake_.wait(lock, [this] { return stopping_ || open_requested_; });
  // Takes the later time of the database and its log, because in WAL mode a commit can change the
  // log alone. A file that is missing is passed over.
  auto last_write = [this] {
    std::error_code error;
    fs::file_time_type newest = fs::file_time_type::min();
    for (const char* suffix : {"", "-wal"}) {
      auto time = fs::last_write_time(fs::path(database_file_) += suffix, error);
      if (!error) newest = std::max(newest, time);
    }
    return newest;
  };
  // The comma operator waits first and then looks at the file times. With `quiet` at 10 s and a
  // write 4 s ago, it waits another full 10 s.
  while (!stopping_ && (worker_wake_.wait_for(lock, quiet, [this] { return stopping_; }),
                        fs::file_time_type::clock::now() - last_write() < quiet)) {
  }
  while (!stopping_) {
    // The backup runs unlocked because it asks the service for the database, and the open check
    // set in the constructor takes this same non-recursive mutex. The destructor needs it too, to
    // signal the stop.
    lock.unlock();
    try {
      backup_if_changed();
    } catch (const std::exception& e) {
      // An exception leaving the thread function would end the process; logged here, it costs one
      // round and the next period tries again.
      logging::error(std::string("automatic backup failed: ") + e.what());
    }
    lock.lock();
    worker_wake_.wait_for(lock, period, [this] { return stopping_; });
  }
}

// Returns quietly when the start-up state is not ready, where backup_now throws.
void DataSafety::backup_if_changed() {
  if (!startup_.ready()) return;
  // Opens and upgrades the database first, so the copy is of the current schema.
  service_.getDatabase();
  // Asked after the open, since an upgrade can itself change the file and so call for a backup.
  if (!backups_.changed_since_last_backup(database_file_)) return;
  backup_now();
}

BackupInfo DataSafety::backup_now() {
  startup_.require_ready();
  service_.getDatabase();
  // A connection of its own reads a committed snapshot while the interface keeps writing.
  return backups_.create([this](const fs::path& to) {
    SqliteFile current = SqliteFile::open_read_only(database_file_);
    copy_database_to(current.get(), to);
  });
}

void DataSafety::restore_backup(const std::string& name) {
  // Shared with import_file, so two replacements of the records cannot overlap.
  std::lock_guard lock(replace_mutex_);
  restorer_.restore_from(backups_.file_of(name));
}

void DataSafety::start_empty() { startup_.resolve(); }

// Creates the folder if needed and sets owner-only access on each call, so a folder that already
// existed gets it too.
fs::path DataSafety::exports_folder() const {
  fs::path folder = data_dir_ / "exports";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw std::runtime_error("cannot create " + folder.string() + ": " + error.message());
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  return folder;
}

ordered_json DataSafety::export_archive() {
  startup_.require_ready();
  service_.getDatabase();
  std::string stamp = backup_name(BackupClock::now());  // acrewise-<time>Z.db
  // Drops the 9 characters of "acrewise-" and the 3 of ".db", so
  // "acrewise-YYYYMMDDTHHMMSS.mmmZ.db" becomes "ploverly-export-YYYYMMDDTHHMMSS.mmmZ.zip".
  std::string name = kExportPrefix + stamp.substr(9, stamp.size() - 9 - 3) + ".zip";
  fs::path folder = exports_folder();
  SqliteFile current = SqliteFile::open_read_only(database_file_);
  ordered_json manifest =
      write_archive(current.get(), folder / name, restorer_.staging_folder(), app_version_);
  logging::info("export written to " + (folder / name).string());
  return {{"name", name},
          {"folder", folder.string()},
          {"size", fs::file_size(folder / name)},
          {"manifest", manifest}};
}

ordered_json DataSafety::read_export(const std::string& name, std::uint64_t offset) {
  // The name comes from the caller and is joined to a folder path, so separators and ".." are
  // refused along with names of another form.
  if (!name.starts_with(kExportPrefix) || !name.ends_with(".zip") ||
      name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
    throw std::invalid_argument("no such export: " + name);
  }
  fs::path file = exports_folder() / name;
  std::error_code error;
  std::uint64_t size = fs::file_size(file, error);
  if (error) throw std::invalid_argument("no such export: " + name);
  // An offset equal to the size is allowed and answers empty data with done = true. Larger ones
  // must stop here, or the unsigned size - offset below would wrap.
  if (offset > size) throw std::invalid_argument("offset beyond the end of the export");
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  // An export of 1,200,000 bytes is read at 0, 524288 and 1048576; the last read returns 151,424
  // bytes and reports done.
  std::string bytes(std::min(kExportChunk, size - offset), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const bool done = offset + bytes.size() >= size;
  return {{"data", to_base64(bytes)}, {"size", size}, {"done", done}};
}

fs::path DataSafety::upload_path(const std::string& id) const {
  if (!is_hex_id(id)) throw std::invalid_argument("no such upload: " + id);
  return restorer_.staging_folder() / (kUploadPrefix + id + ".part");
}

std::string DataSafety::begin_upload() {
  std::string id = core::random_hex(16);
  fs::path file = upload_path(id);
  // The empty file marks the upload as begun; append_upload and import_upload refuse an id without
  // one.
  std::ofstream(file, std::ios::binary | std::ios::trunc);
  make_private(file);
  return id;
}

// The file on disk is the only record of progress: its size is the running total, and the new
// total is returned. Chunks are appended as they arrive, so the caller must send them in order,
// one at a time.
std::uint64_t DataSafety::append_upload(const std::string& id, const std::string& base64) {
  fs::path file = upload_path(id);
  std::error_code error;
  std::uint64_t size = fs::file_size(file, error);
  if (error) throw std::invalid_argument("no such upload: " + id);
  std::string bytes = from_base64(base64);
  if (size + bytes.size() > kMaxUpload) throw std::invalid_argument("the file is too large");
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot store the upload: the disk may be full");
  return size + bytes.size();
}

// The guard is set up before anything can fail, so an upload serves one attempt and a failed
// import needs a new one.
ordered_json DataSafety::import_upload(const std::string& id) {
  fs::path file = upload_path(id);
  struct Remove {
    fs::path file;
    ~Remove() {
      std::error_code ignored;
      fs::remove(file, ignored);
    }
  } remove{file};
  if (!fs::exists(file)) throw std::invalid_argument("no such upload: " + id);
  return import_file(file);
}

ordered_json DataSafety::import_file(const fs::path& file) {
  std::lock_guard lock(replace_mutex_);
  // The content decides the kind, not the file name: a SQLite database starts with "SQLite format
  // 3" and a ZIP archive with "PK".
  const std::string magic = first_bytes(file, 16);
  if (magic.starts_with("SQLite format 3")) {
    restorer_.restore_from(file);  // clears the companions its reads leave
    return {{"kind", "backup"}};
  }
  if (!magic.starts_with("PK")) {
    throw std::runtime_error(
        "The file cannot be imported: it is neither a Ploverly export (.zip) nor a backup (.db).");
  }
  // The archive is first turned into a separate database under a random name. If reading it
  // throws, restore_from is never reached, and the guard below deletes the staged file with its
  // -wal and -shm companions.
  fs::path staged = restorer_.staging_folder() / ("import-" + core::random_hex(8) + ".db");
  struct Remove {
    fs::path file;
    ~Remove() {
      std::error_code ignored;
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(file) += suffix, ignored);
    }
  } remove{staged};
  nlohmann::json manifest = read_archive(file, staged, migrations_);
  restorer_.restore_from(staged);
  return {{"kind", "export"}, {"createdAt", manifest.value("createdAt", "")}};
}

}  // namespace data
