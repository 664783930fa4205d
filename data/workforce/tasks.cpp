/*
 * Reads, creates, updates and deletes the tasks of a farm. A new task passes from JSON to NewTask
 * to a checked insert with fallbacks, and the stored row is read back; an update stays JSON and
 * goes through the shared update_record with this file's columns and rules. Hours typed as text go
 * through hours_field on both paths, so they are stored alike.
 */
#include "data/workforce/tasks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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

// Handed to update_record as the columns of tasks. Built on the first call and shared from then
// on.
const std::vector<std::string_view>& task_columns() {
  static const std::vector<std::string_view> columns{
      "id",       "farm_id",     "title",     "description",  "status",
      "priority", "assigned_to", "due_date",  "created_date", "estimated_hours",
      "category", "created_at",  "updated_at"};
  return columns;
}

constexpr std::string_view kStatuses[] = {"pending", "in_progress", "completed"};
constexpr std::string_view kPriorities[] = {"low", "medium", "high"};
// Shared by create and update. The title rule must stay first, because create_task picks it as
// kRules[0].
constexpr checks::Rule kRules[] = {
    {"title", checks::Kind::kRequiredText, {}, "Title is required"},
    {"description", checks::Kind::kText},
    {"status", checks::Kind::kText, kStatuses},
    {"priority", checks::Kind::kText, kPriorities},
    {"assigned_to", checks::Kind::kText},
    {"due_date", checks::Kind::kDate},
    {"created_date", checks::Kind::kDate},
    {"estimated_hours", checks::Kind::kNonNegative},
    {"category", checks::Kind::kText},
};

constexpr char kNotFound[] = "Task not found";

constexpr char kSelectTasksByFarmSql[] =
    "SELECT * FROM tasks WHERE farm_id = $1 ORDER BY due_date ASC";

constexpr char kInsertTaskSql[] =
    "INSERT INTO tasks (id, farm_id, title, description, status, priority, assigned_to, due_date, "
    "created_date, estimated_hours, category, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13)";

constexpr char kSelectTaskSql[] = "SELECT * FROM tasks WHERE id = $1";

// Folds empty text into an absent value, so one value_or or NULL serves both cases.
std::optional<std::string> nonempty(const std::optional<std::string>& text) {
  return text && !text->empty() ? text : std::nullopt;
}

// The form holds the hours as text, so numeric text counts as the number; text that does not read
// as a finite number means no estimate.
std::optional<double> hours_field(const json& record) {
  auto found = record.find("estimated_hours");
  // Absent hours and values that are not text are left to the ordinary number reading.
  if (found == record.end() || !found->is_string()) {
    return api::number_field(record, "estimated_hours");
  }
  std::string_view text = found->get_ref<const std::string&>();
  constexpr std::string_view kSpace = " \t\r\n";
  // For blank text the search returns npos, and the min cuts that down to the length, leaving the
  // view empty. In the next line npos + 1 then wraps to 0, so nothing more is removed.
  text.remove_prefix(std::min(text.find_first_not_of(kSpace), text.size()));
  text.remove_suffix(text.size() - (text.find_last_not_of(kSpace) + 1));
  // std::from_chars does not accept a leading plus, so "+2.5" would fail without this.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text: "3h" stops at the h and counts as 0. The finite test is
  // needed because from_chars also reads "inf" and "nan".
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return 0.0;
  }
  return value;
}

}  // namespace

NewTask new_task_from_json(const json& record) {
  if (!record.is_object()) throw std::invalid_argument("invalid task: expected an object");
  // Filled by position, so the order must be that of NewTask's members. Eight of the nine are
  // optional strings, and swapping two of them would still compile. Keys that are not read here
  // are ignored.
  return NewTask{api::text_field(record, "title"),        api::text_field(record, "description"),
                 api::text_field(record, "status"),       api::text_field(record, "priority"),
                 api::text_field(record, "assigned_to"),  api::text_field(record, "due_date"),
                 api::text_field(record, "created_date"), hours_field(record),
                 api::text_field(record, "category")};
}

ordered_json get_tasks_by_farm(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  return lease->select(kSelectTasksByFarmSql, json::array({farm_id}));
}

ordered_json create_task(DatabaseService& service, const std::string& farm_id,
                         const NewTask& task) {
  // The title is checked on its own and is not part of the record checked next.
  checks::check_value(kRules[0], api::nullable(task.title));
  checks::check_record(json{{"description", api::nullable(task.description)},
                            {"status", api::nullable(task.status)},
                            {"priority", api::nullable(task.priority)},
                            {"due_date", api::nullable(task.due_date)},
                            {"created_date", api::nullable(task.created_date)},
                            {"estimated_hours", api::nullable(task.estimated_hours)}},
                       kRules);
  // Leased after the checks, so a refused task does not take a connection.
  auto lease = service.getDatabase();
  const std::string id = service.generate_id();
  const std::string now = DatabaseService::now_iso();
  // The part of the timestamp before the T, so the default created_date belongs to the same
  // instant as created_at.
  const std::string today = now.substr(0, now.find('T'));
  // The values follow $1 to $13 of kInsertTaskSql. The title is the one task text stored without
  // nonempty(), having been checked above; the last two are the same instant, so a new task has
  // equal created_at and updated_at.
  lease->execute(
      kInsertTaskSql,
      json::array(
          {id, farm_id, api::nullable(task.title), api::nullable(nonempty(task.description)),
           nonempty(task.status).value_or("pending"), nonempty(task.priority).value_or("medium"),
           api::nullable(nonempty(task.assigned_to)), api::nullable(nonempty(task.due_date)),
           nonempty(task.created_date).value_or(today), task.estimated_hours.value_or(0.0),
           api::nullable(nonempty(task.category)), now, now}));
  return api::first_or_null(lease->select(kSelectTaskSql, json::array({id})));
}

void update_task(DatabaseService& service, const std::string& task_id, const json& changes) {
  if (!changes.is_object()) throw std::invalid_argument("invalid changes: expected an object");
  auto lease = service.getDatabase();
  // A copy, because the caller's changes are const and the hours may have to be replaced.
  json written = changes;
  // Hours typed as text read as the create reads them.
  if (written.contains("estimated_hours") && written["estimated_hours"].is_string()) {
    // "2.5" becomes the number 2.5, and empty or unreadable text becomes 0, before the rules see
    // the value.
    written["estimated_hours"] = api::nullable(hours_field(written));
  }
  update_record(*lease, {"tasks", task_columns(), kRules, kNotFound}, task_id, written,
                DatabaseService::now_iso());
}

// Removes the task through delete_kept and passes its result on, which the caller needs to refer
// to the kept entry.
std::string delete_task(DatabaseService& service, const std::string& task_id) {
  auto lease = service.getDatabase();
  return delete_kept(*lease, "task", "tasks", task_id, kNotFound);
}

}  // namespace data
