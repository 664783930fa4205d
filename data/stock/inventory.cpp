/*
 * Keeps a farm's stock items and the log of movements that change their quantities. Receiving
 * stock, recording a loss and a plain quantity update all end in apply_quantity_change, which
 * computes the new quantity, rewrites status and total value, and adds one movement row. It opens
 * no transaction itself, so each of these callers wraps it in one and commits only after it
 * returns. Creating an item and editing its fields take separate paths, with kRules checking the
 * fields of a new item and serving update_record for edits. The remaining functions read items or
 * movements, count an item's links or delete an item.
 */
#include "data/stock/inventory.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "core/random.h"
#include "data/access/session.h"
#include "data/api_support.h"
#include "data/checks.h"
#include "data/database_service.h"
#include "data/record_update.h"
#include "data/safety/deleted_records.h"
#include "data/units/units.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr char kItemNotFound[] = "Inventory item not found";
constexpr char kNegativeQuantity[] = "Inventory quantity cannot be negative";

// Built once, on the first call, and handed to update_record as the columns of the inventory
// table.
const std::vector<std::string_view>& inventory_columns() {
  static const std::vector<std::string_view> columns{"id",
                                                     "farm_id",
                                                     "crop_cycle_id",
                                                     "product_name",
                                                     "product_type",
                                                     "category",
                                                     "quantity",
                                                     "unit",
                                                     "status",
                                                     "quality_grade",
                                                     "packaging_type",
                                                     "unit_cost",
                                                     "total_value",
                                                     "location",
                                                     "supplier",
                                                     "purchase_date",
                                                     "expiry_date",
                                                     "batch_lot_number",
                                                     "min_stock_level",
                                                     "max_stock_level",
                                                     "processing_id",
                                                     "sale_id",
                                                     "notes",
                                                     "created_at",
                                                     "updated_at",
                                                     "reorder_point",
                                                     "reorder_quantity",
                                                     "auto_reorder",
                                                     "harvest_batch_id",
                                                     "classification",
                                                     "sales_channels",
                                                     "aging_days",
                                                     "shelf_life_days",
                                                     "is_repackaged",
                                                     "original_harvest_quantity",
                                                     "original_harvest_unit",
                                                     "package_size",
                                                     "package_unit",
                                                     "packages_per_original_unit",
                                                     "repackaging_date",
                                                     "repackaging_notes"};
  return columns;
}

// The first three are what status_after_change can return, and expired is also set by
// record_inventory_loss. Damaged and reserved come from no calculation here; an item takes them
// through an edit.
constexpr std::string_view kStatuses[] = {"in_stock", "low_stock", "out_of_stock",
                                          "expired",  "damaged",   "reserved"};
// Shared by new_inventory_item_from_json and update_inventory_item, so a rule changed here affects
// both adding and editing. Some rules, such as the one for status, matter only to edits, because
// kNewItemFields does not admit that field.
constexpr checks::Rule kRules[] = {
    {"product_name", checks::Kind::kRequiredText, {}, "Product name is required"},
    {"product_type", checks::Kind::kText},
    {"category", checks::Kind::kText},
    {"unit", checks::Kind::kText},
    {"status", checks::Kind::kText, kStatuses},
    {"quantity", checks::Kind::kNonNegative},
    {"unit_cost", checks::Kind::kNonNegative},
    {"total_value", checks::Kind::kNonNegative},
    {"min_stock_level", checks::Kind::kNonNegative},
    {"max_stock_level", checks::Kind::kNonNegative},
    {"reorder_point", checks::Kind::kNonNegative},
    {"reorder_quantity", checks::Kind::kNonNegative},
    {"aging_days", checks::Kind::kNonNegative},
    {"shelf_life_days", checks::Kind::kNonNegative},
    {"original_harvest_quantity", checks::Kind::kNonNegative},
    {"package_size", checks::Kind::kNonNegative},
    {"packages_per_original_unit", checks::Kind::kNonNegative},
    {"purchase_date", checks::Kind::kDate},
    {"expiry_date", checks::Kind::kDate},
    {"repackaging_date", checks::Kind::kDate},
    {"auto_reorder", checks::Kind::kSwitch},
    {"is_repackaged", checks::Kind::kSwitch},
};

// Links an item may hold, each to a row of the item's own farm.
struct Link {
  // Doubles as the key looked up in the caller's changes.
  std::string_view column;
  const char* farm_sql;  // the linked row's farm
  std::string_view not_found;
};
// Each query must return its result as farm_id, the name update_inventory_item reads. A harvest
// batch is traced to its farm through its crop cycle, so a batch whose cycle is gone yields no row
// and counts as not found.
constexpr Link kLinks[] = {
    {"crop_cycle_id", "SELECT farm_id FROM crop_cycles WHERE id = $1", "Crop cycle not found"},
    {"harvest_batch_id",
     "SELECT cc.farm_id FROM harvest_batches hb JOIN crop_cycles cc ON cc.id = hb.crop_cycle_id "
     "WHERE hb.id = $1",
     "Harvest batch not found"},
    {"sale_id", "SELECT farm_id FROM sales WHERE id = $1", "Sale not found"},
};

// The fields the add dialog may send.
constexpr std::array<std::string_view, 19> kNewItemFields{"product_name",
                                                          "product_type",
                                                          "quantity",
                                                          "unit",
                                                          "category",
                                                          "quality_grade",
                                                          "packaging_type",
                                                          "unit_cost",
                                                          "location",
                                                          "supplier",
                                                          "purchase_date",
                                                          "expiry_date",
                                                          "batch_lot_number",
                                                          "min_stock_level",
                                                          "max_stock_level",
                                                          "reorder_point",
                                                          "reorder_quantity",
                                                          "auto_reorder",
                                                          "notes"};

// The type labels a movement but does not decide its direction: the sign of quantity_change makes
// the stock rise or fall, for an adjustment as for the others.
constexpr std::array<std::string_view, 6> kMovementTypes{"in",         "out",   "transfer",
                                                         "adjustment", "waste", "expired"};

// A kind of loss: value is the word the caller sends, label opens the reason stored with the
// movement, and movement_type is the type that movement is logged under.
struct LossType {
  std::string_view value;
  std::string_view label;
  std::string_view movement_type;
};

// Each movement type here must also be in kMovementTypes, or apply_quantity_change refuses the
// loss. Several kinds share one type, so the label in the reason is what tells spoilage from
// contamination afterwards.
constexpr std::array<LossType, 6> kLossTypes{{
    {"damage", "Physical Damage", "waste"},
    {"expired", "Expired/Past Due", "expired"},
    {"theft", "Theft/Missing", "adjustment"},
    {"spoilage", "Spoilage/Rot", "waste"},
    {"contamination", "Contamination", "waste"},
    {"other", "Other", "adjustment"},
}};

// The parameters are positional and must match the array in create_inventory_item. The crop cycle,
// processing and sale links start as NULL, and $24 fills both created_at and updated_at, so the 28
// columns take 24 values.
constexpr char kInsertItemSql[] =
    "INSERT INTO inventory (id, farm_id, crop_cycle_id, product_name, product_type, category, "
    "quantity, unit, status, quality_grade, packaging_type, unit_cost, total_value, location, "
    "supplier, purchase_date, expiry_date, batch_lot_number, min_stock_level, max_stock_level, "
    "reorder_point, reorder_quantity, auto_reorder, processing_id, sale_id, notes, created_at, "
    "updated_at) "
    "VALUES ($1, $2, NULL, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, "
    "$18, $19, $20, $21, $22, NULL, NULL, $23, $24, $24)";

constexpr char kSelectItemSql[] = "SELECT * FROM inventory WHERE id = $1";

// What a quantity change reads of its item: the whole row is 41 columns.
constexpr char kSelectChangeBasisSql[] =
    "SELECT farm_id, quantity, min_stock_level, unit_cost FROM inventory WHERE id = $1";

constexpr char kSelectItemsByFarmSql[] =
    "SELECT * FROM inventory WHERE farm_id = $1 ORDER BY created_at DESC";

// Status and total value are written together with the quantity they are derived from, so a
// quantity change cannot leave either of them describing the old stock.
constexpr char kUpdateQuantitySql[] =
    "UPDATE inventory SET quantity = $1, status = $2, total_value = $3, updated_at = $4 "
    "WHERE id = $5";

// $9 appears twice, giving movement_date and created_at the same moment.
constexpr char kInsertMovementSql[] =
    "INSERT INTO inventory_movements (id, inventory_id, farm_id, movement_type, quantity_change, "
    "previous_quantity, new_quantity, reason, movement_date, recorded_by, created_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $9)";

constexpr char kSelectMovementsSql[] =
    "SELECT * FROM inventory_movements WHERE inventory_id = $1 ORDER BY created_at DESC";

// Relies on the stored status and compares no quantities, so a low item marked expired, damaged or
// reserved is not listed. Sorting by status puts low_stock before out_of_stock, as the words sort
// alphabetically.
constexpr char kSelectLowStockSql[] =
    "SELECT * FROM inventory WHERE farm_id = $1 AND status IN ('low_stock', 'out_of_stock') "
    "ORDER BY status, product_name";

// An item with a NULL category matches no value of $2, so it cannot be reached through this query.
constexpr char kSelectByCategorySql[] =
    "SELECT * FROM inventory WHERE farm_id = $1 AND category = $2 ORDER BY product_name";

constexpr char kSelectByTypeSql[] =
    "SELECT * FROM inventory WHERE farm_id = $1 AND product_type = $2 ORDER BY product_name";

// Leaves total_value alone, so a quantity change has to follow in the same transaction to bring
// the value in line with the new cost.
constexpr char kUpdateCostSql[] =
    "UPDATE inventory SET unit_cost = $1, updated_at = $2 WHERE id = $3";

constexpr char kUpdateSupplierSql[] =
    "UPDATE inventory SET supplier = $1, updated_at = $2 WHERE id = $3";

constexpr char kMarkExpiredSql[] =
    "UPDATE inventory SET status = 'expired', updated_at = $1 WHERE id = $2";

// A NULL or non-numeric column counts as 0, so an item without a minimum level or unit cost can
// still go through the calculations.
double number_or_zero(const json& value) { return value.is_number() ? value.get<double>() : 0.0; }

// Zero is tested first because it also lies at or below any non-negative minimum. With a minimum
// of 10, a quantity of 0 gives out_of_stock, 10 gives low_stock and 10.5 gives in_stock; with a
// minimum of 0, every positive quantity is in stock. The test for exactly 0 depends on the caller
// passing a settled quantity.
std::string status_after_change(double quantity, double min_stock_level) {
  if (quantity == 0) return "out_of_stock";
  if (quantity <= min_stock_level) return "low_stock";
  return "in_stock";
}

// A number as the interface prints it, so refusals read like the dialog's own messages.
std::string display_number(double value) {
  // Fixed format without a precision prints the shortest digits that read back as the same number,
  // with no exponent: 2.5 gives "2.5" and 3 gives "3", where std::to_string would give "2.500000"
  // and "3.000000".
  std::array<char, 64> buffer{};
  auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  // A value too long for the 64 characters, such as 1e70 with its 71 digits, falls back to
  // std::to_string.
  if (error != std::errc()) return std::to_string(value);
  return std::string(buffer.data(), end);
}

// Text made only of whitespace becomes "", which callers use as their test for blank input.
std::string trimmed(const std::string& text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  // Without this return, substr would be called with npos as its start and throw
  // std::out_of_range.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Gives JSON null when no item has this id; callers that need the item must test for that
// themselves.
ordered_json select_item(bridge::Connection& connection, const std::string& item_id) {
  return api::first_or_null(connection.select(kSelectItemSql, json::array({item_id})));
}

}  // namespace

// Turns the add dialog's JSON into a NewInventoryItem, or throws before anything is stored.
// Unknown fields are refused first, then a missing quantity, and kRules is applied last, so the
// first problem in that order is the one reported.
NewInventoryItem new_inventory_item_from_json(const json& record) {
  if (!record.is_object()) throw std::invalid_argument("invalid item: expected an object");
  // Fields such as status, total_value and farm_id are outside the list because
  // create_inventory_item works them out or receives them separately.
  api::refuse_unknown_fields(record, kNewItemFields, "inventory item");
  const auto quantity = api::number_field(record, "quantity");
  // Quantity has no default, unlike costs and stock levels, which create_inventory_item stores as
  // 0 when they are absent.
  if (!quantity) throw std::invalid_argument("invalid value for quantity: expected a number");
  checks::check_record(record, kRules);
  // The values are matched to the struct's fields by position, and many neighbours share a type,
  // so swapping two lines would compile and store them under the wrong names.
  return NewInventoryItem{api::text_field(record, "product_name"),
                          api::text_field(record, "product_type"),
                          *quantity,
                          api::text_field(record, "unit"),
                          api::nonempty_text_field(record, "category"),
                          api::nonempty_text_field(record, "quality_grade"),
                          api::nonempty_text_field(record, "packaging_type"),
                          api::number_field(record, "unit_cost"),
                          api::nonempty_text_field(record, "location"),
                          api::nonempty_text_field(record, "supplier"),
                          api::nonempty_text_field(record, "purchase_date"),
                          api::nonempty_text_field(record, "expiry_date"),
                          api::nonempty_text_field(record, "batch_lot_number"),
                          api::number_field(record, "min_stock_level"),
                          api::number_field(record, "max_stock_level"),
                          api::number_field(record, "reorder_point"),
                          api::number_field(record, "reorder_quantity"),
                          api::bool_field(record, "auto_reorder"),
                          api::nonempty_text_field(record, "notes")};
}

// Changes an item's quantity by a signed amount and logs the movement. It makes two writes and
// opens no transaction, so the caller must hold one for the item and its log to stay in step. The
// caller also supplies now, which lets all writes of one operation carry the same time. Throws
// when the item is unknown, the result would be negative or the movement type is not in
// kMovementTypes.
AppliedChange apply_quantity_change(bridge::Connection& connection, const QuantityChange& change,
                                    const std::string& now) {
  const ordered_json item =
      api::first_or_null(connection.select(kSelectChangeBasisSql, json::array({change.item_id})));
  if (item.is_null()) throw std::runtime_error(kItemNotFound);

  const double previous = number_or_zero(item["quantity"]);
  // Settled so that 0.1 + 0.2 - 0.3 leaves exactly 0, and the item reads out of stock.
  const double next = units::settle(previous + change.quantity_change);
  // Tested on the settled value, so a tiny negative remainder of floating-point subtraction is not
  // taken for a shortage. Taking exactly what is on hand is allowed and leaves 0.
  if (next < 0) throw std::runtime_error(kNegativeQuantity);

  // Without a type the sign chooses it: +5 is logged as "in" and -5 as "out". A change of 0 is
  // logged as "out" too, since only a positive change counts as "in".
  const std::string movement_type =
      change.movement_type.value_or(change.quantity_change > 0 ? "in" : "out");
  // Checked before the first write, so a caller without a transaction is left untouched too.
  if (std::find(kMovementTypes.begin(), kMovementTypes.end(), movement_type) ==
      kMovementTypes.end()) {
    throw std::invalid_argument("invalid movement type: " + movement_type);
  }

  // The farm is taken from the item's own row, so the movement is always filed under the farm that
  // holds the item.
  AppliedChange applied{item["farm_id"].get<std::string>(),
                        previous,
                        next,
                        status_after_change(next, number_or_zero(item["min_stock_level"])),
                        {}};
  // The whole stock is valued at the item's current unit cost: 12 units at 2.5 give a total value
  // of 30. A cost changed earlier in the same transaction is already included, because the item
  // was read after it.
  connection.execute(kUpdateQuantitySql,
                     json::array({next, applied.status, next * number_or_zero(item["unit_cost"]),
                                  now, change.item_id}));
  // Generated here rather than by the database, so the caller can refer to the movement through
  // the returned AppliedChange.
  applied.movement_id = core::random_uuid_v4();
  // The log keeps the change as requested next to the settled new quantity, so adding
  // previous_quantity and quantity_change can differ from new_quantity by a rounding remainder.
  connection.execute(
      kInsertMovementSql,
      json::array({applied.movement_id, change.item_id, applied.farm_id, movement_type,
                   change.quantity_change, previous, next, change.reason, now,
                   // The signed-in account, never the caller's argument.
                   api::nullable(signed_in_user_id(connection))}));
  return applied;
}

// Stores a new item and returns the row as the database holds it. The opening quantity is written
// straight into the item and this function adds no movement, so an item's movements alone do not
// add up to its stock.
ordered_json create_inventory_item(DatabaseService& service, const std::string& farm_id,
                                   const NewInventoryItem& item) {
  auto lease = service.getDatabase();
  const std::string id = service.generate_id();
  const std::string now = DatabaseService::now_iso();

  // The creation threshold is stored as the reorder point, so it stays visible after creation.
  double threshold = 0;
  // A reorder point of 0 counts as not set, as an absent one does. With a reorder point of 5 and a
  // minimum of 10 the threshold is 5; with 0 and 10 it is 10; with neither it stays 0. A quantity
  // equal to the threshold is already low_stock.
  if (item.reorder_point.value_or(0) != 0) {
    threshold = *item.reorder_point;
  } else if (item.min_stock_level.value_or(0) != 0) {
    threshold = *item.min_stock_level;
  }
  // A missing cost is stored as 0, which also makes the total value 0 rather than NULL.
  const double unit_cost = item.unit_cost.value_or(0);
  lease->execute(kInsertItemSql, json::array({id,
                                              farm_id,
                                              api::nullable(item.product_name),
                                              api::nullable(item.product_type),
                                              api::nullable(item.category),
                                              item.quantity,
                                              api::nullable(item.unit),
                                              item.quantity <= threshold ? "low_stock" : "in_stock",
                                              api::nullable(item.quality_grade),
                                              api::nullable(item.packaging_type),
                                              unit_cost,
                                              unit_cost * item.quantity,
                                              api::nullable(item.location),
                                              api::nullable(item.supplier),
                                              api::nullable(item.purchase_date),
                                              api::nullable(item.expiry_date),
                                              api::nullable(item.batch_lot_number),
                                              item.min_stock_level.value_or(0),
                                              item.max_stock_level.value_or(0),
                                              threshold,
                                              item.reorder_quantity.value_or(0),
                                              item.auto_reorder.value_or(0),
                                              api::nullable(item.notes),
                                              now}));
  // Read back through the same lease, so the caller also sees the values set here, such as the id,
  // status and total value.
  return select_item(*lease, id);
}

// An unknown id gives JSON null here instead of the error that the changing functions throw.
ordered_json get_inventory_item(DatabaseService& service, const std::string& item_id) {
  auto lease = service.getDatabase();
  return select_item(*lease, item_id);
}

ordered_json get_inventory_by_farm(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  return lease->select(kSelectItemsByFarmSql, json::array({farm_id}));
}

// Opens the transaction that apply_quantity_change needs. Commit is reached only when both the
// item update and the movement insert succeeded; any refusal leaves by exception before it.
void update_inventory_quantity(DatabaseService& service, const QuantityChange& change) {
  auto lease = service.getDatabase();
  bridge::Transaction transaction(*lease);
  apply_quantity_change(*lease, change, DatabaseService::now_iso());
  transaction.commit();
}

// An id without movements, or of no item at all, is not an error: the query simply finds no rows.
ordered_json get_inventory_movements(DatabaseService& service, const std::string& item_id) {
  auto lease = service.getDatabase();
  return lease->select(kSelectMovementsSql, json::array({item_id}));
}

// Shows the status as last written, so raising an item's minimum level does not by itself bring it
// into this list; its next quantity change recalculates the status.
ordered_json get_low_stock_items(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  return lease->select(kSelectLowStockSql, json::array({farm_id}));
}

ordered_json get_inventory_by_category(DatabaseService& service, const std::string& farm_id,
                                       const std::string& category) {
  auto lease = service.getDatabase();
  return lease->select(kSelectByCategorySql, json::array({farm_id, category}));
}

ordered_json get_inventory_by_type(DatabaseService& service, const std::string& farm_id,
                                   const std::string& product_type) {
  auto lease = service.getDatabase();
  return lease->select(kSelectByTypeSql, json::array({farm_id, product_type}));
}

// Edits the given fields of an item. The links are checked first, each against the item's own
// farm, and update_record then does the write with the table's columns and rules. A failed link
// check therefore leaves the item as it was, including the fields that were fine.
void update_inventory_item(DatabaseService& service, const std::string& item_id,
                           const json& changes) {
  if (!changes.is_object()) throw std::invalid_argument("invalid changes: expected an object");
  auto lease = service.getDatabase();
  // Read from the stored item rather than taken from the caller, since every link below is
  // measured against it. An unknown item is refused here.
  const std::string farm_id = farm_of_record(*lease, "inventory", item_id, kItemNotFound);
  for (const Link& link : kLinks) {
    auto found = changes.find(link.column);
    // A link that is absent from the changes, or null to clear it, names no row, so there is
    // nothing to look up; an empty string is skipped below for the same reason.
    if (found == changes.end() || !found->is_string()) continue;
    if (found->get_ref<const std::string&>().empty()) continue;
    // A link to another farm's record would show that farm's history under this one.
    const auto linked =
        api::first_or_null(lease->select(link.farm_sql, json::array({found->get<std::string>()})));
    // A row that does not exist and one that belongs to another farm give the same message, so the
    // reply does not tell the caller which it was.
    if (linked.is_null() || linked["farm_id"] != farm_id) {
      throw std::runtime_error(std::string(link.not_found));
    }
  }
  update_record(*lease, {"inventory", inventory_columns(), kRules, kItemNotFound}, item_id, changes,
                DatabaseService::now_iso());
}

std::string delete_inventory_item(DatabaseService& service, const std::string& item_id) {
  auto lease = service.getDatabase();
  return delete_kept(*lease, "stock_item", "inventory", item_id, kItemNotFound);
}

// Tells how many movements and sales refer to an item.
ordered_json count_inventory_item_links(DatabaseService& service, const std::string& item_id) {
  auto lease = service.getDatabase();
  // Called only for its refusal of an unknown item; without it, such an id would come back as zero
  // movements and zero sales, as if the item existed and had no links.
  farm_of_record(*lease, "inventory", item_id, kItemNotFound);
  // Two scalar subqueries without an outer table always give exactly one row, and both use the
  // single parameter $1.
  return api::first_or_null(lease->select(
      "SELECT (SELECT COUNT(*) FROM inventory_movements WHERE inventory_id = $1) AS movements, "
      "(SELECT COUNT(*) FROM sales WHERE inventory_id = $1) AS sales",
      json::array({item_id})));
}

// Adds received stock and, when given, takes over the delivery's unit cost and supplier. All of it
// happens in one transaction, so a refused quantity change also leaves the cost and supplier
// unchanged.
void receive_inventory_stock(DatabaseService& service, const std::string& item_id, double quantity,
                             std::optional<double> unit_cost,
                             const std::optional<std::string>& supplier,
                             const std::string& reason) {
  // Written as a negated comparison so that NaN is refused as well; quantity <= 0 would be false
  // for it and let it through.
  if (!(quantity > 0)) throw std::runtime_error("Quantity received must be greater than 0");
  if (unit_cost && *unit_cost < 0) throw std::runtime_error("Unit cost cannot be negative");

  auto lease = service.getDatabase();
  bridge::Transaction transaction(*lease);
  // One timestamp serves the cost, the supplier and the movement, so they read as a single event.
  const std::string now = DatabaseService::now_iso();
  // An UPDATE for an unknown id changes no row and raises no error, so the item is looked up
  // before the cost and supplier updates run.
  if (select_item(*lease, item_id).is_null()) throw std::runtime_error(kItemNotFound);
  // Must come before apply_quantity_change, which reads the cost to compute the total value. With
  // 10 on hand at 2 and 5 received at 3, all 15 are then valued at 3, giving 45; in the reverse
  // order the total would stay at 30.
  if (unit_cost) lease->execute(kUpdateCostSql, json::array({*unit_cost, now, item_id}));
  // A blank supplier means no change, so the stored one is not overwritten with an empty name.
  if (supplier && !trimmed(*supplier).empty()) {
    lease->execute(kUpdateSupplierSql, json::array({trimmed(*supplier), now, item_id}));
  }
  // With a blank reason the movement reads "Received: Restock".
  const std::string label = trimmed(reason).empty() ? "Restock" : trimmed(reason);
  apply_quantity_change(*lease, {item_id, quantity, "Received: " + label, std::nullopt, "in"}, now);
  transaction.commit();
}

// Takes lost stock off an item and returns the updated row. The loss arrives as a positive amount
// and is negated for the movement. Type, amount and reason are checked before the database is
// leased, so bad input is refused without touching it.
ordered_json record_inventory_loss(DatabaseService& service, const std::string& item_id,
                                   double quantity_lost, const std::string& loss_type,
                                   const std::string& reason) {
  const auto type = std::find_if(kLossTypes.begin(), kLossTypes.end(),
                                 [&](const LossType& known) { return known.value == loss_type; });
  if (type == kLossTypes.end()) throw std::invalid_argument("invalid loss type: " + loss_type);
  // The negated comparison refuses NaN along with zero and negative amounts.
  if (!(quantity_lost > 0)) throw std::runtime_error("Please enter a valid quantity lost");
  // Trimming serves only this test; the reason is stored with the spaces the caller sent.
  if (trimmed(reason).empty()) throw std::runtime_error("Please provide a reason for the loss");

  auto lease = service.getDatabase();
  bridge::Transaction transaction(*lease);
  const ordered_json item = select_item(*lease, item_id);
  if (item.is_null()) throw std::runtime_error(kItemNotFound);
  const double available = number_or_zero(item["quantity"]);
  // Checked here, although apply_quantity_change would refuse a negative result too, so that the
  // message can name the amounts: "Cannot record loss of 7 kg. Only 5 kg available." Losing
  // exactly what is available is allowed.
  if (quantity_lost > available) {
    const std::string unit = item["unit"].is_string() ? item["unit"].get<std::string>() : "";
    throw std::runtime_error("Cannot record loss of " + display_number(quantity_lost) + " " + unit +
                             ". Only " + display_number(available) + " " + unit + " available.");
  }

  const std::string now = DatabaseService::now_iso();
  // Losing 3 to spoilage with the reason "mould in crate" gives a change of -3, logged as type
  // "waste" with the reason "Spoilage/Rot: mould in crate".
  const AppliedChange applied =
      apply_quantity_change(*lease,
                            {item_id, -quantity_lost, std::string(type->label) + ": " + reason,
                             std::nullopt, std::string(type->movement_type)},
                            now);
  // Has to follow the quantity change, which has just set the status to out_of_stock and would
  // otherwise overwrite this one. When only part of the stock expired, the item keeps the status
  // its remaining quantity gives it.
  if (type->value == "expired" && applied.new_quantity == 0) {
    lease->execute(kMarkExpiredSql, json::array({now, item_id}));
  }
  // Read after the possible change to expired and before the commit, so the returned row is what
  // this call stored, without another writer's later change.
  ordered_json stored = select_item(*lease, item_id);
  transaction.commit();
  return stored;
}

}  // namespace data
