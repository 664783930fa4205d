/*
 * Guards all the progress fields with one mutex, so a snapshot cannot pair one count's unit with
 * another's numbers.
 */
#include "schema/upgrade_progress.h"

#include <utility>

namespace schema {

void UpgradeProgress::begin(std::string unit, std::int64_t total) {
  std::lock_guard lock(mutex_);
  active_ = true;
  unit_ = std::move(unit);
  done_ = 0;
  total_ = total;
}

void UpgradeProgress::advance(std::int64_t done) {
  std::lock_guard lock(mutex_);
  done_ = done;
}

void UpgradeProgress::end() {
  std::lock_guard lock(mutex_);
  // Clears only the flag; the last unit and counts stay visible until the next begin.
  active_ = false;
}

nlohmann::json UpgradeProgress::snapshot() const {
  std::lock_guard lock(mutex_);
  return {{"active", active_}, {"unit", unit_}, {"done", done_}, {"total", total_}};
}

}  // namespace schema
