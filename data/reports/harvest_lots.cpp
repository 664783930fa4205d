/*
 * Reads the harvest batches of a farm's cycles for a period and adds up what the sales of each
 * batch's stock came to. One SQL statement does the arithmetic; the function runs it inside a
 * FarmSnapshot, reads the currency there too, commits and returns both. Nothing is recomputed in
 * C++, so the column aliases are the keys callers receive.
 */
#include "data/reports/harvest_lots.h"

#include "bridge/connection.h"
#include "data/database_service.h"
#include "data/reports/attribution.h"
#include "data/reports/farm_snapshot.h"
#include "data/sales/sale_balance.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

const std::string& lots_sql() {
  // Sales are summed per batch in `sold` before the join, so a lot stays one row however many
  // stock items and sales it has: two items with three counted sales each give stockItems 2 and
  // salesCount 6. The left join keeps a lot with no counted sale, and coalesce turns its absent
  // figures into 0.
  static const std::string sql =
      std::string(
          "WITH lots AS (SELECT hb.id AS batchId, hb.batch_number AS batchNumber, hb.harvest_date "
          "AS harvestDate, cc.id AS cycleId, ") +
      reports::kCycleNameSql + " AS cycleName, " + reports::kCropNameSql +
      " AS cropName, hb.quantity, hb.unit, hb.quality_grade AS qualityGrade, "
      "(SELECT COUNT(*) FROM inventory WHERE inventory.harvest_batch_id = hb.id) AS stockItems, "
      "hb.created_at AS stamp, hb.rowid AS seq FROM crop_cycles cc JOIN harvest_batches hb ON "
      "hb.crop_cycle_id = cc.id LEFT JOIN crop_types ct ON ct.id = cc.crop_type_id "
      "WHERE cc.farm_id = $1 AND hb.harvest_date >= $2 AND hb.harvest_date < $3), "
      "sold AS (SELECT lots.batchId, TOTAL(sales.quantity) AS sold, COUNT(*) AS salesCount, "
      "COUNT(DISTINCT sales.customer_name) AS customers, TOTAL(" +
      sale_amount_sql() +
      ") AS revenue FROM lots JOIN inventory i ON i.harvest_batch_id = lots.batchId JOIN sales "
      "ON sales.inventory_id = i.id WHERE " +
      reports::kCountedSaleSql +
      " GROUP BY lots.batchId) "
      "SELECT lots.batchId, lots.batchNumber, lots.harvestDate, lots.cycleId, lots.cycleName, "
      "lots.cropName, lots.quantity, lots.unit, lots.qualityGrade, lots.stockItems, "
      "coalesce(sold.sold, 0) AS sold, coalesce(sold.salesCount, 0) AS salesCount, "
      "coalesce(sold.customers, 0) AS customers, coalesce(sold.revenue, 0) AS revenue "
      "FROM lots LEFT JOIN sold ON sold.batchId = lots.batchId "
      "ORDER BY lots.harvestDate, lots.stamp, lots.seq";
  return sql;
}

}  // namespace

ordered_json get_harvest_lots(DatabaseService& service, const std::string& farm_id,
                              const std::string& from, const std::string& to) {
  reports::FarmSnapshot snapshot(service, farm_id, from, to);
  bridge::Connection& db = snapshot.db();
  ordered_json rows = db.select(lots_sql(), snapshot.range());
  // Must come before the commit, which ends the snapshot.
  const json currency = snapshot.currency();
  snapshot.commit();
  return {{"rows", std::move(rows)}, {"currency", currency}};
}

}  // namespace data
