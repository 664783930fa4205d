// Rows of one spreadsheet sent over several calls before the single call that imports them: one
// call carries a bounded number of values, a large sheet does not fit in one, and its rows must
// still be written in one transaction.
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace data {

class ImportStages {
 public:
  // A staged sheet belongs to the account, farm and kind that sent its first rows.
  struct Owner {
    std::string user_id;
    std::string farm_id;
    std::string kind;
    bool operator==(const Owner&) const = default;
  };

  // Rows held at once over every stage; the oldest stage goes first when more arrive.
  static constexpr std::size_t kMaxRows = 100'000;
  static constexpr std::size_t kMaxStages = 4;

  // Appends `rows` to the stage `stage_id` (a new stage when empty) and returns its id and the
  // rows it now holds. Throws std::invalid_argument for a stage that is unknown or not the
  // owner's, or that would pass kMaxRows.
  std::pair<std::string, std::size_t> add(const Owner& owner, const std::string& stage_id,
                                          const nlohmann::json& rows);

  // Takes the whole stage out. Throws std::invalid_argument as add() does.
  nlohmann::json take(const Owner& owner, const std::string& stage_id);

 private:
  struct Stage {
    std::string id;
    Owner owner;
    nlohmann::json rows = nlohmann::json::array();
  };

  std::list<Stage>::iterator find(const Owner& owner, const std::string& stage_id);
  std::size_t held() const;

  std::mutex mutex_;
  std::list<Stage> stages_;
};

}  // namespace data
