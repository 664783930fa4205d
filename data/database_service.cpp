#include "data/database_service.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "core/clock.h"
#include "core/random.h"
#include "schema/step_runner.h"
#include "schema/upgrade.h"

namespace data {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kIdTemplate[] = "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx";

bool is_identifier(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

DatabaseService::DatabaseService(bridge::Bridge& bridge)
    : bridge_(bridge), random_(std::random_device{}()) {}

bridge::Lease DatabaseService::getDatabase() {
  {
    std::optional<bridge::Lease> lease = bridge_.try_acquire(kDatabaseName);
    if (lease && &**lease == upgraded_.load()) return std::move(*lease);
  }
  // Held across the open and the upgrades, so concurrent callers wait for both and nobody
  // sees the connection before the schema is complete. The page may have loaded it, or closed
  // it since the last call.
  std::lock_guard<std::mutex> lock(open_mutex_);
  if (open_check_) open_check_();
  if (std::string failure = upgrade_failure(); !failure.empty()) {
    throw schema::UpgradeError(failure);
  }
  std::optional<bridge::Lease> lease = bridge_.try_acquire(kDatabaseName);
  if (!lease) {
    bridge_.load(kDatabaseName);  // throws; the next call retries
    lease.emplace(bridge_.acquire(kDatabaseName));
  }
  if (&**lease != upgraded_.load()) {
    try {
      schema::upgrade_schema(**lease, progress_);
    } catch (const schema::UpgradeError& e) {
      std::lock_guard<std::mutex> failure_lock(failure_mutex_);
      upgrade_failure_ = e.what();
      throw;
    }
    upgraded_ = &**lease;
  }
  return std::move(*lease);
}

std::string DatabaseService::upgrade_failure() const {
  std::lock_guard<std::mutex> lock(failure_mutex_);
  return upgrade_failure_;
}

void DatabaseService::retry_upgrade() {
  std::lock_guard<std::mutex> lock(failure_mutex_);
  upgrade_failure_.clear();
}

bridge::Lease DatabaseService::readDatabase() {
  // Readers come after the open check, the migrations and the runtime upgrades.
  if (const bridge::Connection* writer = bridge_.loaded(kDatabaseName);
      writer == nullptr || writer != upgraded_.load()) {
    getDatabase();
  }
  return bridge_.acquire_reader(kDatabaseName);
}

std::string DatabaseService::generate_id() {
  std::uniform_int_distribution<int> nibble(0, 15);
  std::string id = kIdTemplate;
  std::lock_guard<std::mutex> lock(random_mutex_);
  for (char& c : id) {
    if (c == 'x') {
      c = kHexDigits[nibble(random_)];
    } else if (c == 'y') {
      c = kHexDigits[(nibble(random_) & 3) | 8];
    }
  }
  return id;
}

std::string DatabaseService::random_uuid() { return core::random_uuid_v4(); }

std::string DatabaseService::now_iso() { return core::now_iso(); }

bool DatabaseService::update_partial(bridge::Connection& connection, std::string_view table,
                                     const std::vector<std::string_view>& columns,
                                     const std::string& id, const nlohmann::json& changes,
                                     const std::string& now) {
  if (!is_identifier(table)) throw std::invalid_argument("invalid table name");
  if (!changes.is_object()) throw std::invalid_argument("changes must be an object");

  // Names reach the SQL text, so each must be one of the table's known columns.
  std::string assignments;
  nlohmann::json values = nlohmann::json::array();
  for (const auto& [field, value] : changes.items()) {
    // A null is a value (it clears the column); only absent fields are left alone.
    if (field == "id" || field == "created_at") continue;
    if (std::find(columns.begin(), columns.end(), field) == columns.end() ||
        !is_identifier(field)) {
      throw std::invalid_argument("unknown field \"" + field + "\" for " + std::string(table));
    }
    // Every column holds a scalar; a structure would be stored as its JSON text.
    if (value.is_structured()) {
      throw std::invalid_argument("invalid value for " + field +
                                  ": expected text, a number, a boolean or null");
    }
    if (!assignments.empty()) assignments += ", ";
    values.push_back(value.is_boolean() ? nlohmann::json(value.get<bool>() ? 1 : 0) : value);
    assignments += field + " = $" + std::to_string(values.size());
  }
  if (values.empty()) return false;

  values.push_back(now);
  assignments += ", updated_at = $" + std::to_string(values.size());
  values.push_back(id);
  const std::string sql = "UPDATE " + std::string(table) + " SET " + assignments + " WHERE id = $" +
                          std::to_string(values.size());
  connection.execute(sql, values);
  return true;
}

}  // namespace data
