/*
 * Turns a harvest into a numbered batch and the stock taken in from it, all in one transaction.
 * The cycle is first checked against the farm, then the batch is numbered and inserted, and the
 * stored batch row is handed on to the stock step. A failure in any of these steps leaves neither
 * batch nor stock behind.
 */
#include "data/crops/harvest_processing.h"

#include <stdexcept>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/api_support.h"
#include "data/crops/crop_form.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr char kSelectCycleFarmSql[] = "SELECT farm_id FROM crop_cycles WHERE id = $1";

}  // namespace

ordered_json process_harvest(DatabaseService& service, const std::string& farm_id,
                             const json& cycle, const Harvest& harvest, const HarvestStock& stock) {
  auto cycle_id = cycle.is_object() ? crop_form::text(cycle, "id") : std::nullopt;
  if (!cycle_id) throw std::invalid_argument("invalid argument cycle: expected a record");
  const std::string crop_name = crop_form::text(cycle, "name").value_or("");

  // Works on a copy because the caller's stock is const. Only absent keys are filled from the
  // harvest, so a quantity, unit or date that was sent stays, even as null.
  HarvestStock filled = stock;
  if (filled.repackaging) {
    json& run = *filled.repackaging;
    if (!run.contains("original_quantity")) run["original_quantity"] = harvest.quantity;
    if (!run.contains("original_unit")) run["original_unit"] = harvest.unit;
    if (!run.contains("repackaging_date")) run["repackaging_date"] = harvest.harvest_date;
  }

  auto lease = service.getDatabase();
  bridge::Connection& db = *lease;
  bridge::Transaction transaction(db);
  const ordered_json stored =
      api::first_or_null(db.select(kSelectCycleFarmSql, json::array({*cycle_id})));
  // A cycle of another farm gets the same answer as one that does not exist.
  if (stored.is_null() || stored["farm_id"] != farm_id) {
    throw std::runtime_error("Crop cycle not found");
  }
  const std::string now = DatabaseService::now_iso();
  // Counted on the connection that inserts the batch, inside the same transaction, so the number
  // still fits when the row is written.
  const std::string number = batch_number_in(db, crop_name, *cycle_id, harvest.harvest_date);
  ordered_json batch = insert_harvest_batch(db, *cycle_id, number, harvest, now);
  ordered_json stock_result = insert_harvest_stock(db, farm_id, batch, filled, now);
  transaction.commit();

  ordered_json result = api::object_with_room(3);
  // The batch is moved out only now, after the stock step has read it.
  result["batch"] = std::move(batch);
  result["inventoryItem"] = std::move(stock_result["inventoryItem"]);
  result["repackaging"] = std::move(stock_result["repackaging"]);
  return result;
}

}  // namespace data
