// The stock a farm's cycles used in a period, as one SELECT to put in a WITH clause: the movements
// list_cycle_stock_usage finds (a cycle's start and its records), each dated by its record's day,
// or by the cycle's planting day for a start's use.
#pragma once

#include <string>

namespace data::reports {

// $1 farm id, $2 first day, $3 Period::end. Columns: date, stamp (the record's or the cycle's
// created_at), seq (the movement's rowid), cycle_id, record_id (NULL for a start's use),
// record_type ("planting" for a start's use), item_id, quantity, total_cost, notes (the record's,
// or the usage notes a start's movement reason carries after "Used for crop cycle: <name> - ").
const std::string& stock_uses_sql();

}  // namespace data::reports
