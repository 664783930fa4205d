// Tasks: a farm's to-do list. No operation here checks permissions or validates values.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// A task as the add dialog sends it. Absent or empty values take the insert's fallbacks.
struct NewTask {
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> status;
  std::optional<std::string> priority;
  std::optional<std::string> assigned_to;
  std::optional<std::string> due_date;
  std::optional<std::string> created_date;
  std::optional<double> estimated_hours;
  std::optional<std::string> category;
};

// Throws std::invalid_argument naming the field when a value has the wrong type. The hours may
// also come as text: numeric text is read as the number, any other text as 0.
NewTask new_task_from_json(const nlohmann::json& record);

// The farm's tasks by due date, undated ones (NULL, then empty text) first.
nlohmann::ordered_json get_tasks_by_farm(DatabaseService& service, const std::string& farm_id);

// Inserts the task (status "pending", priority "medium", estimated_hours 0 and created_date today
// when not given; other empty text as NULL) and returns the stored row.
nlohmann::ordered_json create_task(DatabaseService& service, const std::string& farm_id,
                                   const NewTask& task);

// Partial update of the fields present in `changes` (column names of tasks), moving updated_at.
// Throws on a field that is not a column; runs nothing when no field is left.
void update_task(DatabaseService& service, const std::string& task_id,
                 const nlohmann::json& changes);

// Returns the id of its "Recently deleted" entry.
std::string delete_task(DatabaseService& service, const std::string& task_id);

}  // namespace data
