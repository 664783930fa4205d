#include "data/stock/movements_page.h"

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The (inventory_id, created_at) index gives getInventoryMovements' order; movements written in
// the same millisecond follow it backwards by rowid, so pages never repeat or skip one.
constexpr char kMovementsPageSql[] =
    "SELECT * FROM inventory_movements WHERE inventory_id = $1 "
    "ORDER BY created_at DESC, rowid DESC LIMIT $2 OFFSET $3";

constexpr char kCountMovementsSql[] =
    "SELECT COUNT(*) AS total FROM inventory_movements WHERE inventory_id = $1";

}  // namespace

ordered_json list_inventory_movements_page(DatabaseService& service,
                                           const std::string& inventory_id, Page page) {
  auto lease = service.readDatabase();
  bridge::Connection& db = *lease;
  // The count and the page describe the same moment.
  bridge::Transaction transaction(db);
  ordered_json result;
  result["rows"] =
      db.select(kMovementsPageSql, json::array({inventory_id, page.limit, page.offset}));
  result["total"] = db.select(kCountMovementsSql, json::array({inventory_id})).at(0)["total"];
  result["summary"] = ordered_json::object();
  transaction.commit();
  return result;
}

}  // namespace data
