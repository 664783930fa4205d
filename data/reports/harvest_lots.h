// The harvest lots of a period with their trace summary: what each batch became in stock, how
// much of it was sold, to how many customers and for how much.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// {rows: [{batchId, batchNumber, harvestDate, cycleId, cycleName, cropName, quantity, unit,
//  qualityGrade, stockItems, sold, salesCount, customers, revenue}] (oldest harvest first),
//  currency}, read in one snapshot. Sales are the non-cancelled sales of the batch's stock items;
// `sold` adds their quantities as recorded. Throws as get_profit_and_loss.
nlohmann::ordered_json get_harvest_lots(DatabaseService& service, const std::string& farm_id,
                                        const std::string& from, const std::string& to);

}  // namespace data
