// Workers: the register of people who work on a farm. Tasks and equipment name a worker by a
// copy of the name, so nothing here touches them.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

struct NewWorker {
  std::string name{};
  std::optional<std::string> email{};
  std::optional<std::string> phone{};
  std::string role{};
  std::string status = "active";
  std::string join_date{};  // YYYY-MM-DD, or empty when the picker was cleared
  std::optional<std::string> location{};
};

// The farm's workers, newest first.
nlohmann::ordered_json get_workers_by_farm(DatabaseService& service, const std::string& farm_id);

// Inserts the worker with name, e-mail, phone and location trimmed (the last three NULL when
// empty) and returns the stored row. Throws "Name is required" for a blank name.
nlohmann::ordered_json create_worker(DatabaseService& service, const std::string& farm_id,
                                     const NewWorker& worker);

// Partial update of the fields present in `changes` (column names of workers), moving
// updated_at. Throws on a field that is not a column; runs nothing when no field is left.
void update_worker(DatabaseService& service, const std::string& worker_id,
                   const nlohmann::json& changes);

// Returns the id of its "Recently deleted" entry.
std::string delete_worker(DatabaseService& service, const std::string& worker_id);

}  // namespace data
