/*
 * Works out which schema steps a file still lacks and runs them. pending_schema_steps only reads:
 * it compares the recorded versions and checksums with the program's list, refuses a file that
 * does not fit, and returns pointers into the caller's span, which must outlive them.
 * apply_schema_steps hands each of those to apply, which commits the step's changes and its record
 * in one transaction. The checksum written there is what the next open compares, so both sides go
 * through step_checksum.
 */
#include "schema/step_runner.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/connection.h"
#include "bridge/migration_runner.h"
#include "bridge/transaction.h"
#include "core/digest.h"
#include "core/log.h"
#include "schema/table_probe.h"
#include "schema/upgrade_progress.h"

namespace schema {
namespace {

using bridge::Connection;
using nlohmann::json;

// Run before each step, hence IF NOT EXISTS. The primary key makes a second record of the same
// version fail, and that step with it.
constexpr char kCreateTableSql[] = R"(CREATE TABLE IF NOT EXISTS _ploverly_schema_steps (
  version INTEGER PRIMARY KEY,
  description TEXT NOT NULL,
  installed_on TEXT NOT NULL,
  checksum TEXT NOT NULL,
  execution_time INTEGER NOT NULL
))";
constexpr char kRecordedSql[] =
    "SELECT version, checksum FROM _ploverly_schema_steps ORDER BY version";
constexpr char kRecordSql[] =
    "INSERT INTO _ploverly_schema_steps (version, description, installed_on, checksum, "
    "execution_time) VALUES ($1, $2, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), $3, $4)";

// For refusals made before a step runs. A failing step is worded differently, because the steps
// before it stay committed.
constexpr char kUnchanged[] = "The file was not changed.";

std::string step_name(const SchemaStep& step) {
  return "step " + std::to_string(step.version) + " (" + std::string(step.description) + ")";
}

// Recorded steps by version; empty for a file that has never recorded one.
std::map<std::int64_t, std::string> recorded_steps(Connection& connection) {
  std::map<std::int64_t, std::string> recorded;
  // Selecting from a missing table would fail, so a file without one returns early and all steps
  // count as pending.
  if (!table_exists(connection, kSchemaStepsTable)) return recorded;
  for (const auto& row : connection.select(kRecordedSql)) {
    recorded[row["version"].get<std::int64_t>()] =
        row["checksum"].is_string() ? row["checksum"].get<std::string>() : "";
  }
  return recorded;
}

// Foreign keys cannot be switched inside a transaction, so the switch brackets it.
class ForeignKeysOff {
 public:
  ForeignKeysOff(Connection& connection, bool active) : connection_(connection), active_(active) {
    if (active_) connection_.exec_script("PRAGMA foreign_keys = OFF");
  }
  ~ForeignKeysOff() {
    if (!active_) return;
    // An exception leaving a destructor while another unwinds would end the program.
    try {
      connection_.exec_script("PRAGMA foreign_keys = ON");
    } catch (...) {
    }
  }
  ForeignKeysOff(const ForeignKeysOff&) = delete;
  ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;

 private:
  Connection& connection_;
  bool active_;
};

void apply(Connection& connection, const SchemaStep& step, UpgradeProgress& progress) {
  const auto started = std::chrono::steady_clock::now();
  {
    ForeignKeysOff keys(connection, step.foreign_keys_off);
    progress.begin({}, 0);  // a step that counts what it does says so itself
    bridge::Transaction transaction(connection);
    // Inside the transaction, so a first step that fails does not leave an empty table behind.
    connection.exec_script(kCreateTableSql);
    if (!step.sql.empty()) connection.exec_script(step.sql);
    if (step.run) step.run(connection, progress);
    if (step.foreign_keys_off && !connection.select("PRAGMA foreign_key_check").empty()) {
      throw std::runtime_error("a record names another that does not exist");
    }
    // Microseconds, taken before the record and the commit, which are therefore not counted.
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
    connection.execute(kRecordSql, json::array({step.version, std::string(step.description),
                                                step_checksum(step), elapsed}));
    transaction.commit();
  }
  logging::info("applied schema " + step_name(step));
}

}  // namespace

// A step with SQL is identified by that SQL alone; the revision text counts only when there is
// none. Editing the text that counts makes files that recorded the step refuse to open.
std::string step_checksum(const SchemaStep& step) {
  const std::string digest =
      bridge::migration_checksum(step.sql.empty() ? step.revision : step.sql);
  return core::to_hex(reinterpret_cast<const unsigned char*>(digest.data()), digest.size());
}

std::vector<const SchemaStep*> pending_schema_steps(Connection& connection,
                                                    std::span<const SchemaStep> steps) {
  const std::map<std::int64_t, std::string> recorded = recorded_steps(connection);
  // Takes the last step as the highest version, so the list must be in ascending order.
  const std::int64_t known = steps.empty() ? 0 : steps.back().version;
  // The map is sorted, so its last key is the highest recorded version: with steps known up to 31,
  // a file recording 33 is refused.
  if (!recorded.empty() && recorded.rbegin()->first > known) {
    throw UpgradeError(
        "This file was last used by a newer version of Ploverly: its records are at version " +
        std::to_string(recorded.rbegin()->first) + ", and this version of Ploverly knows up to " +
        std::to_string(known) + ". Open it with the newer version. " + kUnchanged);
  }
  std::vector<const SchemaStep*> pending;
  for (const SchemaStep& step : steps) {
    const auto found = recorded.find(step.version);
    // Looks at each step by itself, so a gap is filled too: a file recording 30 and 32 still gets
    // 31.
    if (found == recorded.end()) {
      pending.push_back(&step);
    } else if (found->second != step_checksum(step)) {
      throw UpgradeError("This file records " + step_name(step) +
                         " differently from this version of Ploverly, so it was not opened. " +
                         kUnchanged);
    }
  }
  for (const auto& [version, checksum] : recorded) {
    if (version < kFirstSchemaStep) {
      throw UpgradeError("This file records an unknown schema version " + std::to_string(version) +
                         ", so it was not opened. " + kUnchanged);
    }
  }
  return pending;
}

void apply_schema_steps(Connection& connection, std::span<const SchemaStep* const> pending,
                        UpgradeProgress& progress) {
  if (pending.empty()) return;
  // Each step opens its own transaction and may switch foreign keys, and neither works inside one
  // already open.
  if (connection.in_transaction()) {
    throw UpgradeError(
        "Ploverly could not update your records to this version while a change was still being "
        "saved. Start Ploverly again. " +
        std::string(kUnchanged));
  }
  for (const SchemaStep* step : pending) {
    try {
      apply(connection, *step, progress);
    } catch (const std::exception& e) {
      // Steps before this one are committed and recorded, so the next open resumes at the one that
      // failed.
      const std::string message =
          "Ploverly could not update your records to this version: " + step_name(*step) +
          " failed (" + e.what() + "). Your file was left as it was before that step.";
      logging::error(message);
      throw UpgradeError(message);
    }
  }
}

}  // namespace schema
