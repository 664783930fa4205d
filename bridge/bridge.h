// Bridge: connection strings ("sqlite:<file>") to open connections inside one data folder.
// It backs the page's plugin:sql|load/execute/select/close and hands the same connections to
// C++ callers through a Lease, so page statements and data operations share one connection per
// string and never interleave inside a statement.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/connection.h"
#include "bridge/migration.h"

namespace bridge {

struct ConnectionEntry;  // a connection with its statement lock; defined in bridge.cpp

// Exclusive use of one connection while alive. Hold it for a whole data operation; the lock is
// recursive, so a helper that acquires the same string again on this thread does not deadlock.
class Lease {
 public:
  Connection& operator*() const;
  Connection* operator->() const { return &**this; }

 private:
  friend class Bridge;
  Lease(std::shared_ptr<ConnectionEntry> entry, std::unique_lock<std::recursive_mutex> lock)
      : entry_(std::move(entry)), lock_(std::move(lock)) {}
  std::shared_ptr<ConnectionEntry> entry_;  // declared first: the lock is released before it
  std::unique_lock<std::recursive_mutex> lock_;
};

class Bridge {
 public:
  explicit Bridge(std::filesystem::path data_dir);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Migrations applied by the first load of exactly this connection string.
  void bind_migrations(std::string db, std::vector<Migration> migrations);

  // Opens (folder created owner-only and file created when missing), refuses statements that
  // name other files on it, migrates, registers; answers `db`.
  // Loading a loaded string answers the same name and changes nothing.
  std::string load(const std::string& db);
  // [rows affected, last insert id]
  nlohmann::json execute(const std::string& db, const std::string& query,
                         const nlohmann::json& values);
  nlohmann::ordered_json select(const std::string& db, const std::string& query,
                                const nlohmann::json& values, const AnswerLimits& limits = {});
  // Closes one connection, or all when `db` is empty. Always true.
  bool close(const std::optional<std::string>& db);

  // Throws "database <db> not loaded" when the string was never loaded.
  Lease acquire(const std::string& db);
  // Empty when the string is not loaded (never, or closed since).
  std::optional<Lease> try_acquire(const std::string& db);

  // Use of one of a few read-only connections to a loaded string (opened on demand, beside the
  // one writer; WAL lets them read while it writes), so one long read never holds up another.
  // A thread already holding a reader gets the same one again. Throws as acquire() when the
  // string is not loaded. Readers see every committed write; the page never reaches them.
  Lease acquire_reader(const std::string& db);
  // The loaded writer connection of `db` (without leasing it), or nullptr.
  const Connection* loaded(const std::string& db);
  // Runs on each reader as it opens, before its first statement (statement traces in tests).
  void on_reader_open(std::function<void(Connection&)> setup);

  // The file a connection string names: the part after "sqlite:" inside the data folder.
  // Throws "invalid connection url: <db>" for anything else, and refuses names that would
  // leave the data folder (absolute paths, ".." parts).
  std::filesystem::path path_of(const std::string& db) const;
  const std::filesystem::path& data_dir() const { return data_dir_; }

 private:
  std::filesystem::path data_dir_;
  std::mutex map_mutex_;
  std::mutex load_mutex_;
  std::map<std::string, std::shared_ptr<ConnectionEntry>> connections_;
  std::map<std::string, std::vector<std::shared_ptr<ConnectionEntry>>> readers_;
  std::mutex reader_open_mutex_;
  unsigned next_reader_ = 0;                       // guarded by map_mutex_
  std::function<void(Connection&)> reader_setup_;  // guarded by reader_open_mutex_
  std::map<std::string, std::vector<Migration>> migrations_;
};

}  // namespace bridge
