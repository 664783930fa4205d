// Links from a cost to what it was spent on: an expense may name a crop cycle, an animal or an
// animal type, so a cost entered on a crop is also in the farm's books and sums per cycle.
#pragma once

namespace bridge {
class Connection;
}

namespace schema {

// Adds expenses.crop_cycle_id, livestock_id (emptied when the cycle or animal is deleted) and
// livestock_type, with their indexes, where missing.
void add_cost_links(bridge::Connection& connection);

}  // namespace schema
