#include "data/workforce/tasks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "bridge/connection.h"
#include "data/api_support.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

const std::vector<std::string_view>& task_columns() {
  static const std::vector<std::string_view> columns{
      "id",       "farm_id",     "title",     "description",  "status",
      "priority", "assigned_to", "due_date",  "created_date", "estimated_hours",
      "category", "created_at",  "updated_at"};
  return columns;
}

constexpr char kSelectTasksByFarmSql[] =
    "SELECT * FROM tasks WHERE farm_id = $1 ORDER BY due_date ASC";

constexpr char kInsertTaskSql[] =
    "INSERT INTO tasks (id, farm_id, title, description, status, priority, assigned_to, due_date, "
    "created_date, estimated_hours, category, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13)";

constexpr char kSelectTaskSql[] = "SELECT * FROM tasks WHERE id = $1";

constexpr char kDeleteTaskSql[] = "DELETE FROM tasks WHERE id = $1";

std::optional<std::string> nonempty(const std::optional<std::string>& text) {
  return text && !text->empty() ? text : std::nullopt;
}

// The form holds the hours as text, so numeric text counts as the number; text that does not read
// as a finite number means no estimate.
std::optional<double> hours_field(const json& record) {
  auto found = record.find("estimated_hours");
  if (found == record.end() || !found->is_string()) {
    return api::number_field(record, "estimated_hours");
  }
  std::string_view text = found->get_ref<const std::string&>();
  constexpr std::string_view kSpace = " \t\r\n";
  text.remove_prefix(std::min(text.find_first_not_of(kSpace), text.size()));
  text.remove_suffix(text.size() - (text.find_last_not_of(kSpace) + 1));
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return 0.0;
  }
  return value;
}

}  // namespace

NewTask new_task_from_json(const json& record) {
  if (!record.is_object()) throw std::invalid_argument("invalid task: expected an object");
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
  auto lease = service.getDatabase();
  const std::string id = service.generate_id();
  const std::string now = DatabaseService::now_iso();
  const std::string today = now.substr(0, now.find('T'));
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
  DatabaseService::update_partial(*lease, "tasks", task_columns(), task_id, changes,
                                  DatabaseService::now_iso());
}

void delete_task(DatabaseService& service, const std::string& task_id) {
  auto lease = service.getDatabase();
  lease->execute(kDeleteTaskSql, json::array({task_id}));
}

}  // namespace data
