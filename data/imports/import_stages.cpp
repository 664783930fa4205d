/*
 * Holds sheet rows in memory between calls, in a list of stages ordered from oldest to newest. add
 * opens or extends a stage and take empties and removes it, both under one mutex. The helpers find
 * and held do not lock, so they must be called with the mutex already held.
 */
#include "data/imports/import_stages.h"

#include <iterator>
#include <stdexcept>

#include "data/database_service.h"

namespace data {

namespace {

constexpr char kUnknownStage[] =
    "The rows sent for this import are no longer held; start the import again";

}  // namespace

std::list<ImportStages::Stage>::iterator ImportStages::find(const Owner& owner,
                                                            const std::string& stage_id) {
  for (auto it = stages_.begin(); it != stages_.end(); ++it) {
    if (it->id == stage_id) {
      // Another owner's stage gets the same message as an unknown id, so the answer does not tell
      // that the id exists.
      if (!(it->owner == owner)) break;
      return it;
    }
  }
  throw std::invalid_argument(kUnknownStage);
}

std::size_t ImportStages::held() const {
  std::size_t rows = 0;
  for (const Stage& stage : stages_) rows += stage.rows.size();
  return rows;
}

std::pair<std::string, std::size_t> ImportStages::add(const Owner& owner,
                                                      const std::string& stage_id,
                                                      const nlohmann::json& rows) {
  if (!rows.is_array()) throw std::invalid_argument("invalid rows: expected an array");
  std::lock_guard lock(mutex_);
  auto stage = stages_.end();
  if (stage_id.empty()) {
    stages_.push_back(Stage{.id = DatabaseService::random_uuid(), .owner = owner});
    stage = std::prev(stages_.end());
  } else {
    stage = find(owner, stage_id);
  }
  // With 99,990 rows held, 20 more would make 100,010, so the whole stage is dropped and its id
  // stops working.
  if (stage->rows.size() + rows.size() > kMaxRows) {
    stages_.erase(stage);
    throw std::invalid_argument("An import takes at most " + std::to_string(kMaxRows) +
                                " rows; split the file");
  }
  for (const auto& row : rows) stage->rows.push_back(row);
  // Stages left behind by an import that was abandoned make room for the one in progress.
  while (stages_.size() > 1 && (stages_.size() > kMaxStages || held() > kMaxRows)) {
    // The stage being filled is never evicted, so the id returned below stays valid.
    if (stages_.begin() == stage) break;
    stages_.pop_front();
  }
  return {stage->id, stage->rows.size()};
}

nlohmann::json ImportStages::take(const Owner& owner, const std::string& stage_id) {
  std::lock_guard lock(mutex_);
  const auto stage = find(owner, stage_id);
  // The rows must be moved out before erase destroys the stage that owns them.
  nlohmann::json rows = std::move(stage->rows);
  stages_.erase(stage);
  return rows;
}

}  // namespace data
