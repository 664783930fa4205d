// Lot trace: where a harvest batch came from (crop type, cycle, field records, harvest) and where
// it went (repackaging, the stock items made from it with their movements, every sale of them),
// with totals that must reconcile and the reasons when they do not.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// The whole chain of one batch:
//   {batch, cycle (or null), cropType (or null), records: {total, firstDate, lastDate, types},
//    repackaging: [runs], items: [{...item, movements (oldest first), sales (oldest first)}],
//    totals: {harvested, harvestUnit, packaged, received, sold, lost, otherOut, inStock, unit},
//    reconciled, warnings: [text]}
// Quantities after `harvested` are in the stock items' unit. `warnings` says where the stock trail
// does not add up: a movement whose figures were changed, a break in the trail, a quantity set
// without a movement, sales the trail does not record, or totals that do not reconcile.
// Throws "Harvest batch not found".
nlohmann::ordered_json trace_batch(DatabaseService& service, const std::string& batch_id);

// From a sale back to its stock item, batch and cycle:
//   {sale, item (or null), trace (trace_batch of the item's batch, or null),
//    cycle (the sale's crop cycle when there is no batch to trace, or null)}
// Throws "Sale not found".
nlohmann::ordered_json trace_sale(DatabaseService& service, const std::string& sale_id);

// A cycle's harvest batches, newest harvest first, each with the number of stock items made from
// it (stock_items).
nlohmann::ordered_json list_cycle_batches(DatabaseService& service, const std::string& cycle_id);

}  // namespace data
