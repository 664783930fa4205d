/*
 * Builds the SQL that lists the stock used on a farm's crops, from crop records and from the
 * cycles themselves.
 */
#include "data/reports/stock_uses.h"

namespace data::reports {

const std::string& stock_uses_sql() {
  static const std::string prefix = "'Used for crop cycle: ' || cc.cycle_name || ' - '";
  // Column names come from the first SELECT, so the second must keep its order. The minus sign
  // turns a change of -3 into 3 used. For a cycle named Maize, the reason "Used for crop cycle:
  // Maize - north field" gives the note "north field"; a reason without that prefix gives null.
  static const std::string sql =
      "SELECT r.record_date AS date, r.created_at AS stamp, m.rowid AS seq, r.crop_cycle_id AS "
      "cycle_id, r.id AS record_id, r.record_type AS record_type, m.inventory_id AS item_id, "
      "-m.quantity_change AS quantity, m.total_cost AS total_cost, r.notes AS notes "
      "FROM crop_records r JOIN inventory_movements m ON m.reference_type = 'crop_record' AND "
      "m.reference_id = r.id WHERE r.farm_id = $1 AND r.record_date >= $2 AND r.record_date < $3 "
      "UNION ALL "
      "SELECT cc.planting_date, cc.created_at, m.rowid, cc.id, NULL, 'planting', m.inventory_id, "
      "-m.quantity_change, m.total_cost, CASE WHEN substr(m.reason, 1, length(" +
      prefix + ")) = " + prefix + " THEN substr(m.reason, length(" + prefix +
      ") + 1) END "
      "FROM crop_cycles cc JOIN inventory_movements m ON m.reference_type = 'crop_cycle' AND "
      "m.reference_id = cc.id WHERE cc.farm_id = $1 AND cc.planting_date >= $2 AND "
      "cc.planting_date < $3";
  return sql;
}

}  // namespace data::reports
