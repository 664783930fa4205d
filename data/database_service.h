// DatabaseService: the process's one data layer. Every data operation of the interface is a
// function over this object (users.h, farms.h, ...) exposed as "plugin:data|<operation>".
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "schema/upgrade_progress.h"

namespace data {

inline constexpr char kDatabaseName[] = "sqlite:acrewise.db";

class DatabaseService {
 public:
  explicit DatabaseService(bridge::Bridge& bridge);
  DatabaseService(const DatabaseService&) = delete;
  DatabaseService& operator=(const DatabaseService&) = delete;

  // Loads "sqlite:acrewise.db" on first use, and again after the page closed it (concurrent
  // callers wait for the one open; a failed open is retried by the next call), brings its schema
  // up to date on each open (schema/upgrade.h), then hands out exclusive use of the connection.
  // Hold the lease for the whole operation. A schema step that failed is not retried by later
  // calls, which answer its message, until retry_upgrade().
  bridge::Lease getDatabase();

  // What a long schema step is doing, for the start screen.
  const schema::UpgradeProgress& upgrade_progress() const { return progress_; }
  // The message of the schema step that failed, or empty.
  std::string upgrade_failure() const;
  // Lets the next getDatabase() try the failed step again (the person asked to).
  void retry_upgrade();

  // A read-only connection for an operation that only reads: it neither waits for nor holds up
  // the writer or other readers, and sees every committed write. Opens the database as
  // getDatabase() does when needed. A Transaction on it is one snapshot.
  bridge::Lease readDatabase();

  // Runs before each attempt to open the database; throwing refuses the call (a damaged file set
  // aside that awaits the user's choice). Set before the first call.
  void set_open_check(std::function<void()> check) { open_check_ = std::move(check); }

  // Pseudo-random id on the "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" template. Thread-safe.
  std::string generate_id();
  // Cryptographically strong version-4 UUID (user ids, session tokens).
  static std::string random_uuid();
  // Current instant as "YYYY-MM-DDTHH:MM:SS.mmmZ"; take it once per operation.
  static std::string now_iso();

  // Generic partial update: skips "id", "created_at" and absent fields (null is written), binds
  // each other field in record order (booleans as 1/0), appends updated_at = now. Field names must
  // be among `columns` and values scalar or null, otherwise throws std::invalid_argument. Runs
  // nothing (returns false) when no field is left.
  static bool update_partial(bridge::Connection& connection, std::string_view table,
                             const std::vector<std::string_view>& columns, const std::string& id,
                             const nlohmann::json& changes, const std::string& now);

 private:
  bridge::Bridge& bridge_;
  std::mutex open_mutex_;
  std::function<void()> open_check_;
  // The connection the schema was last brought up to date on; another one (after a close) is
  // brought up to date again.
  std::atomic<const bridge::Connection*> upgraded_{nullptr};
  schema::UpgradeProgress progress_;
  mutable std::mutex failure_mutex_;
  std::string upgrade_failure_;  // guarded by failure_mutex_
  std::mutex random_mutex_;
  std::mt19937 random_;  // guarded by random_mutex_
};

}  // namespace data
