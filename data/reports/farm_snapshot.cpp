/*
 * Checks a period, opens a read transaction on a leased connection and confirms the farm exists,
 * so a report's later queries see the same data the farm was found in.
 */
#include "data/reports/farm_snapshot.h"

#include <stdexcept>

#include "bridge/connection.h"
#include "data/access/farm_scope.h"
#include "data/dashboard/farm_summary.h"
#include "data/database_service.h"

namespace data::reports {

// Members initialise in declaration order, so a refused period throws before a connection is
// leased.
FarmSnapshot::FarmSnapshot(DatabaseService& service, const std::string& farm_id,
                           const std::string& from, const std::string& to)
    : service_(service),
      farm_id_(farm_id),
      period_(read_period(from, to)),
      range_(nlohmann::json::array({farm_id, period_.from, period_.end})),
      lease_(service.readDatabase()),
      transaction_(*lease_) {
  if (lease_->select("SELECT 1 FROM farms WHERE id = $1", nlohmann::json::array({farm_id}))
          .empty()) {
    throw std::runtime_error(kFarmNotFound);
  }
}

nlohmann::json FarmSnapshot::currency() {
  return farm_currency(figure_settings(service_, *lease_, farm_id_));
}

}  // namespace data::reports
