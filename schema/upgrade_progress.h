// What a long schema step is doing, for the start screen to show while the first data call
// waits for it. Written by the upgrading thread, read by any other; thread-safe.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace schema {

class UpgradeProgress {
 public:
  // `unit` names what is counted ("sales"); `total` may be 0 when unknown.
  void begin(std::string unit, std::int64_t total);
  void advance(std::int64_t done);
  void end();

  // {"active": bool, "unit": "sales", "done": n, "total": m}
  nlohmann::json snapshot() const;

 private:
  mutable std::mutex mutex_;
  bool active_ = false;
  std::string unit_;
  std::int64_t done_ = 0;
  std::int64_t total_ = 0;
};

// Ends the progress however the work under way stops.
class ProgressScope {
 public:
  explicit ProgressScope(UpgradeProgress& progress) : progress_(progress) {}
  ~ProgressScope() { progress_.end(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

 private:
  UpgradeProgress& progress_;
};

}  // namespace schema
