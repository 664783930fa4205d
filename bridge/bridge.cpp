#include "bridge/bridge.h"

#include <stdexcept>
#include <string_view>
#include <system_error>

#include "bridge/migration_runner.h"
#include "core/log.h"

namespace bridge {

struct ConnectionEntry {
  std::recursive_mutex mutex;
  std::unique_ptr<Connection> connection;
};

namespace {

constexpr std::string_view kScheme = "sqlite:";
// Enough for a long list, the dashboard's figures and a search at once; each costs a file
// handle, its page cache and its statement cache.
constexpr std::size_t kReaders = 3;

std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

}  // namespace

Connection& Lease::operator*() const { return *entry_->connection; }

Bridge::Bridge(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

Bridge::~Bridge() { close(std::nullopt); }

void Bridge::bind_migrations(std::string db, std::vector<Migration> migrations) {
  std::lock_guard lock(load_mutex_);
  migrations_[std::move(db)] = std::move(migrations);
}

std::filesystem::path Bridge::path_of(const std::string& db) const {
  std::string_view view(db);
  if (!view.starts_with(kScheme) || view.size() == kScheme.size() ||
      view.find('\0') != std::string_view::npos) {
    throw std::invalid_argument("invalid connection url: " + db);
  }
  std::filesystem::path name = utf8_path(view.substr(kScheme.size()));
  // The name comes from the page: it may pick a file in the data folder, never one elsewhere.
  bool escapes = name.has_root_name() || name.has_root_directory();
  for (const auto& part : name) {
    if (part == "..") escapes = true;
  }
  if (escapes) {
    throw std::invalid_argument("invalid connection url: " + db +
                                " (the database file must be inside the data folder)");
  }
  std::filesystem::path file = name.filename();
  if (file.empty() || file == ".") throw std::invalid_argument("invalid connection url: " + db);
  return (data_dir_ / name).lexically_normal();
}

std::string Bridge::load(const std::string& db) {
  std::lock_guard load_lock(load_mutex_);
  {
    std::lock_guard lock(map_mutex_);
    if (connections_.count(db) > 0) return db;
  }
  std::filesystem::path file = path_of(db);
  std::error_code error;
  if (std::filesystem::create_directories(file.parent_path(), error)) {
    // Other accounts on the machine have no business reading the records or session tokens.
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
  }
  if (error) {
    throw std::runtime_error("cannot create the data folder " + file.parent_path().string() + ": " +
                             error.message());
  }
  // Registered only once open and migrated, so a failed load leaves the name unloaded.
  auto entry = std::make_shared<ConnectionEntry>();
  entry->connection = Connection::open(file);
  entry->connection->refuse_other_files();
  if (auto bound = migrations_.find(db); bound != migrations_.end()) {
    run_migrations(*entry->connection, bound->second);
  }
  {
    std::lock_guard lock(map_mutex_);
    connections_[db] = std::move(entry);
  }
  logging::info("database " + db + " loaded from " + file.string());
  return db;
}

nlohmann::json Bridge::execute(const std::string& db, const std::string& query,
                               const nlohmann::json& values) {
  Lease lease = acquire(db);
  ExecResult result = lease->execute(query, values);
  return nlohmann::json::array({result.rows_affected, result.last_insert_id});
}

nlohmann::ordered_json Bridge::select(const std::string& db, const std::string& query,
                                      const nlohmann::json& values, const AnswerLimits& limits) {
  Lease lease = acquire(db);
  return lease->select(query, values, limits);
}

bool Bridge::close(const std::optional<std::string>& db) {
  std::vector<std::shared_ptr<ConnectionEntry>> closing;
  {
    std::lock_guard lock(map_mutex_);
    // Readers go first, so the writer closes last and removes the log as when it was alone.
    if (db) {
      if (auto found = readers_.find(*db); found != readers_.end()) {
        for (auto& entry : found->second) closing.push_back(std::move(entry));
        readers_.erase(found);
      }
      if (auto found = connections_.find(*db); found != connections_.end()) {
        closing.push_back(std::move(found->second));
        connections_.erase(found);
      }
    } else {
      for (auto& [name, entries] : readers_) {
        for (auto& entry : entries) closing.push_back(std::move(entry));
      }
      readers_.clear();
      for (auto& [name, entry] : connections_) closing.push_back(std::move(entry));
      connections_.clear();
    }
  }
  // Closing may checkpoint the log, so it happens outside the map lock; a connection still
  // leased closes when its last lease ends.
  for (auto& entry : closing) entry.reset();
  return true;
}

Lease Bridge::acquire(const std::string& db) {
  std::optional<Lease> lease = try_acquire(db);
  if (!lease) throw std::runtime_error("database " + db + " not loaded");
  return std::move(*lease);
}

std::optional<Lease> Bridge::try_acquire(const std::string& db) {
  std::shared_ptr<ConnectionEntry> entry;
  {
    std::lock_guard lock(map_mutex_);
    auto found = connections_.find(db);
    if (found == connections_.end()) return std::nullopt;
    entry = found->second;
  }
  std::unique_lock lock(entry->mutex);
  return Lease(std::move(entry), std::move(lock));
}

const Connection* Bridge::loaded(const std::string& db) {
  std::lock_guard lock(map_mutex_);
  auto found = connections_.find(db);
  return found == connections_.end() ? nullptr : found->second->connection.get();
}

void Bridge::on_reader_open(std::function<void(Connection&)> setup) {
  std::lock_guard lock(reader_open_mutex_);
  reader_setup_ = std::move(setup);
}

Lease Bridge::acquire_reader(const std::string& db) {
  std::vector<std::shared_ptr<ConnectionEntry>> readers;
  {
    std::lock_guard lock(map_mutex_);
    if (connections_.count(db) == 0) throw std::runtime_error("database " + db + " not loaded");
    readers = readers_[db];
  }
  // A free one (or the one this thread holds: the lock is recursive).
  for (auto& entry : readers) {
    std::unique_lock lock(entry->mutex, std::try_to_lock);
    if (lock.owns_lock()) return Lease(std::move(entry), std::move(lock));
  }
  if (readers.size() < kReaders) {
    std::lock_guard open_lock(reader_open_mutex_);
    auto entry = std::make_shared<ConnectionEntry>();
    entry->connection = Connection::open_reader(path_of(db));
    entry->connection->refuse_other_files();
    if (reader_setup_) reader_setup_(*entry->connection);
    std::unique_lock lock(entry->mutex);
    std::lock_guard map_lock(map_mutex_);
    auto& open = readers_[db];
    // Another thread may have filled the pool meanwhile; this one is then used once and closed.
    if (connections_.count(db) > 0 && open.size() < kReaders) open.push_back(entry);
    return Lease(std::move(entry), std::move(lock));
  }
  // All busy: wait for one, in turn.
  std::shared_ptr<ConnectionEntry> entry;
  {
    std::lock_guard lock(map_mutex_);
    entry = readers[next_reader_++ % readers.size()];
  }
  std::unique_lock lock(entry->mutex);
  return Lease(std::move(entry), std::move(lock));
}

}  // namespace bridge
