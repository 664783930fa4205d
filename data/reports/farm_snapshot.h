// What every period report starts with: the period checked, one read snapshot on a reader, and
// the farm known in it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "bridge/transaction.h"
#include "data/reports/period.h"

namespace data {
class DatabaseService;
}

namespace data::reports {

class FarmSnapshot {
 public:
  // Throws the period's refusal before reading, and "Farm not found" for an unknown farm.
  FarmSnapshot(DatabaseService& service, const std::string& farm_id, const std::string& from,
               const std::string& to);

  bridge::Connection& db() { return *lease_; }
  const Period& period() const { return period_; }
  // $1 farm, $2 first day, $3 Period::end: the arguments of every period query.
  const nlohmann::json& range() const { return range_; }
  // The farm's currency as the dashboard shows it, read in the snapshot.
  nlohmann::json currency();
  void commit() { transaction_.commit(); }

 private:
  DatabaseService& service_;
  std::string farm_id_;
  Period period_;
  nlohmann::json range_;
  bridge::Lease lease_;
  bridge::Transaction transaction_;
};

}  // namespace data::reports
