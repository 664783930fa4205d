/*
 * Stores and fetches the rows of the workers table. Creation cleans and checks its input first,
 * then inserts the row and reads it back on the same lease. Updates and deletions go to shared
 * helpers, which get the table name and the not-found text from here; updates also pass the column
 * list and the rules.
 */
#include "data/workforce/workers.h"

#include <stdexcept>
#include <string_view>
#include <vector>

#include "bridge/connection.h"
#include "data/api_support.h"
#include "data/checks.h"
#include "data/database_service.h"
#include "data/record_update.h"
#include "data/safety/deleted_records.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Must name the columns of workers, since update_record judges the keys of `changes` by it. The
// static is built on the first call, so the returned reference stays valid.
const std::vector<std::string_view>& worker_columns() {
  static const std::vector<std::string_view> columns{
      "id",     "farm_id",   "name",     "email",      "phone",     "role",
      "status", "join_date", "location", "created_at", "updated_at"};
  return columns;
}

constexpr std::string_view kStatuses[] = {"active", "inactive"};
// create_worker picks rules by position, [4] for status and [5] for join_date, so adding or moving
// an entry means changing those indexes too.
constexpr checks::Rule kRules[] = {
    {"name", checks::Kind::kRequiredText, {}, "Name is required"},
    {"email", checks::Kind::kText},
    {"phone", checks::Kind::kText},
    {"role", checks::Kind::kText},
    {"status", checks::Kind::kText, kStatuses},
    {"join_date", checks::Kind::kDate},
    {"location", checks::Kind::kText},
};

constexpr char kNotFound[] = "Worker not found";

constexpr char kSelectWorkersByFarmSql[] =
    "SELECT * FROM workers WHERE farm_id = $1 ORDER BY created_at DESC";

// The values are bound by position: the array in create_worker must keep this column order.
constexpr char kInsertWorkerSql[] =
    "INSERT INTO workers (id, farm_id, name, email, phone, role, status, join_date, location, "
    "created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)";

constexpr char kSelectWorkerSql[] = "SELECT * FROM workers WHERE id = $1";

// Strips ASCII whitespace at both ends: for "  Ann \n" the first kept index is 2 and the last 4,
// so 3 characters remain. Blank text returns early, before npos could enter the arithmetic.
std::string trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

json trimmed_or_null(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  std::string value = trimmed(*text);
  return value.empty() ? json(nullptr) : json(value);
}

}  // namespace

ordered_json get_workers_by_farm(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  return lease->select(kSelectWorkersByFarmSql, json::array({farm_id}));
}

ordered_json create_worker(DatabaseService& service, const std::string& farm_id,
                           const NewWorker& worker) {
  const std::string name = trimmed(worker.name);
  if (name.empty()) throw std::invalid_argument("Name is required");
  // Checked before the lease is taken, so bad input never holds a connection.
  checks::check_value(kRules[4], worker.status);
  checks::check_value(kRules[5], worker.join_date);
  auto lease = service.getDatabase();
  const std::string id = service.generate_id();
  // One reading serves both timestamps, so a new row has created_at equal to updated_at.
  const std::string now = DatabaseService::now_iso();
  lease->execute(kInsertWorkerSql,
                 json::array({id, farm_id, name, trimmed_or_null(worker.email),
                              trimmed_or_null(worker.phone), worker.role, worker.status,
                              worker.join_date, trimmed_or_null(worker.location), now, now}));
  return api::first_or_null(lease->select(kSelectWorkerSql, json::array({id})));
}

void update_worker(DatabaseService& service, const std::string& worker_id, const json& changes) {
  if (!changes.is_object()) throw std::invalid_argument("invalid changes: expected an object");
  auto lease = service.getDatabase();
  update_record(*lease, {"workers", worker_columns(), kRules, kNotFound}, worker_id, changes,
                DatabaseService::now_iso());
}

std::string delete_worker(DatabaseService& service, const std::string& worker_id) {
  auto lease = service.getDatabase();
  return delete_kept(*lease, "worker", "workers", worker_id, kNotFound);
}

}  // namespace data
