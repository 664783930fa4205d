// Where a sale's revenue and an expense's cost belong, as SQL over a row of `sales` (aliased
// "sales") or `expenses` (aliased "expenses"), so the cycle margin and the profit and loss count
// every sale and every expense alike, and each exactly once.
#pragma once

#include <string>

namespace data::reports {

// A sale counts as revenue unless it was cancelled.
inline constexpr char kCountedSaleSql[] = "sales.status IS NOT 'cancelled'";

// The sale's own crop_cycle_id when it names a cycle of the sale's farm, else NULL.
const std::string& sale_direct_cycle_sql();
// The cycle of the harvest batch the sale's stock item came from, when that cycle is the farm's.
const std::string& sale_traced_cycle_sql();
// The cycle the sale belongs to: the direct one wins, then the traced one; NULL for none.
const std::string& sale_cycle_sql();

// An expense's amount as the expenses screen reads it: anything but a number is 0.
const std::string& expense_amount_sql();
// The expense's crop_cycle_id when it names a cycle of the expense's farm, else NULL.
const std::string& expense_cycle_sql();
// The animal type of an expense not linked to a cycle: its livestock_type, else its animal's type;
// NULL for none.
const std::string& expense_animal_type_sql();

// A cycle's name as the screens show it, over crop_cycles aliased "cc".
inline constexpr char kCycleNameSql[] =
    "coalesce(nullif(cc.cycle_name, ''), cc.name || ' Cycle', 'Crop Cycle')";
// Its crop's name, over crop_cycles "cc" LEFT JOIN crop_types "ct".
inline constexpr char kCropNameSql[] = "coalesce(nullif(cc.name, ''), ct.name)";

}  // namespace data::reports
