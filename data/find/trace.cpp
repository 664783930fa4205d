/*
 * Follows a harvest batch from its crop cycle through repackaging and stock items to each item's
 * movements and sales, and compares the figures along the way. trace_batch and trace_sale load the
 * starting rows and hand the batch to trace_on, which runs its queries on the same leased
 * connection. There, movements are sorted into flows, each trail is checked, and the flows are
 * summed over the items. Each mismatch adds a warning, and the batch counts as reconciled only if
 * there are none. Data is read and compared, never corrected.
 */
#include "data/find/trace.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string_view>

#include "bridge/connection.h"
#include "data/api_support.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr char kBatchSql[] =
    "SELECT id, crop_cycle_id, batch_number, harvest_date, quantity, unit, quality_grade, notes, "
    "created_at FROM harvest_batches WHERE id = $1";
// display_name falls back from cycle_name to name plus "Cycle", and to "Crop Cycle" when name is
// null, because || with a null operand gives null.
constexpr char kCycleSql[] =
    "SELECT id, farm_id, crop_type_id, coalesce(nullif(cycle_name, ''), name || ' Cycle', "
    "'Crop Cycle') AS display_name, name, variety, status, planting_date, expected_harvest_date, "
    "actual_harvest_date, area_planted, area_unit, yield_expected, yield_actual, yield_unit "
    "FROM crop_cycles WHERE id = $1";
constexpr char kCropTypeSql[] = "SELECT id, name, variety, category FROM crop_types WHERE id = $1";
constexpr char kRecordTypesSql[] =
    "SELECT record_type, COUNT(*) AS count, MIN(record_date) AS first_date, MAX(record_date) AS "
    "last_date FROM crop_records WHERE crop_cycle_id = $1 GROUP BY record_type "
    "ORDER BY count DESC, record_type";
constexpr char kRepackagingSql[] =
    "SELECT * FROM repackaging WHERE harvest_batch_id = $1 ORDER BY created_at, rowid";
constexpr char kItemsSql[] =
    "SELECT id, farm_id, product_name, quantity, unit, status, batch_lot_number, is_repackaged, "
    "location, created_at FROM inventory WHERE harvest_batch_id = $1 ORDER BY created_at, rowid";
// The order matters: check_trail compares each movement with the one before. rowid decides between
// movements with the same created_at.
constexpr char kMovementsSql[] =
    "SELECT id, movement_type, quantity_change, previous_quantity, new_quantity, reference_type, "
    "reference_id, reason, movement_date, created_at FROM inventory_movements "
    "WHERE inventory_id = $1 ORDER BY created_at, rowid";
constexpr char kItemSalesSql[] =
    "SELECT * FROM sales WHERE inventory_id = $1 ORDER BY sale_date, created_at, rowid";
// The left join keeps a sale whose stock item is gone; product_name is then null.
constexpr char kSaleSql[] =
    "SELECT sales.*, inventory.product_name FROM sales LEFT JOIN inventory ON sales.inventory_id "
    "= inventory.id WHERE sales.id = $1";
// original_harvest_unit is read only for the cycle_deleted test in trace_sale and is removed
// before the item is returned.
constexpr char kSaleItemSql[] =
    "SELECT id, product_name, unit, harvest_batch_id, original_harvest_unit FROM inventory "
    "WHERE id = $1";
// stock_items is 0 for a batch that no inventory row links to; the batch is still listed.
constexpr char kCycleBatchesSql[] =
    "SELECT hb.id, hb.crop_cycle_id, hb.batch_number, hb.harvest_date, hb.quantity, hb.unit, "
    "hb.quality_grade, hb.notes, hb.created_at, (SELECT COUNT(*) FROM inventory WHERE "
    "harvest_batch_id = hb.id) AS stock_items FROM harvest_batches hb WHERE hb.crop_cycle_id = $1 "
    "ORDER BY hb.harvest_date DESC, hb.created_at DESC";

// Null and non-numeric columns count as 0, so they neither throw nor stop a sum.
double number_or_zero(const json& value) { return value.is_number() ? value.get<double>() : 0.0; }

// The fallback replaces only values that are not strings; a stored empty string comes back empty.
std::string text_or(const json& value, const std::string& fallback = "") {
  return value.is_string() ? value.get<std::string>() : fallback;
}

// The tolerance is 1e-9 for values up to 1 and grows with larger ones. 0.1 + 0.2 equals 0.3 here,
// and near 1,000,000 a difference of up to about 0.001 passes.
bool same(double a, double b) {
  return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Ten significant digits: the float noise of summed decimals stays out of the messages.
std::string amount(double value) {
  // A value within the tolerance of a whole number prints as that number, so 11.999999999999 gives
  // 12.
  if (same(value, std::round(value)) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(std::round(value)));
  }
  std::array<char, 64> buffer{};
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, 10);
  return error == std::errc() ? std::string(buffer.data(), end) : std::to_string(value);
}

std::string quantity(double value, const std::string& unit) {
  return unit.empty() ? amount(value) : amount(value) + " " + unit;
}

// The day part of a stored timestamp or date.
std::string day_of(const json& value) { return text_or(value).substr(0, 10); }

// A sale without a stored number is named after its id: one starting 3fa85f64 gives INV-3FA85F64.
// The sale entry in search.cpp builds the same form in SQL, so both must change together or one
// sale would show two numbers.
std::string invoice_number(const ordered_json& sale) {
  const std::string stored = text_or(sale["invoice_number"]);
  if (!stored.empty()) return stored;
  std::string head = text_or(sale["id"]).substr(0, 8);
  // The lambda takes unsigned char because std::toupper is undefined for negative char values.
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return "INV-" + head;
}

// What the sales screen shows as a sale's amount.
double sale_amount(const ordered_json& sale) {
  const double final_amount = number_or_zero(sale["final_amount"]);
  // Zero, null and a non-number all lead to the computed amount: a total of 100 with a discount of
  // 10 and tax of 5 gives 95.
  if (final_amount != 0) return final_amount;
  return number_or_zero(sale["total_value"]) - number_or_zero(sale["discount_amount"]) +
         number_or_zero(sale["tax_amount"]);
}

// Expects a row with all the sales columns: reading a missing key from a const JSON object is
// undefined, so the queries that feed this select sales.* or *.
ordered_json sale_summary(const ordered_json& sale) {
  return {{"id", sale["id"]},
          {"farm_id", sale["farm_id"]},
          {"invoice_number", invoice_number(sale)},
          {"customer_name", sale["customer_name"]},
          {"customer_contact", sale["customer_contact"]},
          {"sale_date", sale["sale_date"]},
          {"quantity", sale["quantity"]},
          {"unit", sale["unit"]},
          {"unit_price", sale["unit_price"]},
          {"amount", sale_amount(sale)},
          {"currency", sale["currency"]},
          {"payment_status", sale["payment_status"]},
          {"delivery_status", sale["delivery_status"]},
          {"inventory_id", sale["inventory_id"]},
          {"crop_cycle_id", sale["crop_cycle_id"]}};
}

// Where one item's stock went, from its movement trail and its sales.
struct ItemFlows {
  double stocked = 0;    // taken into stock from the harvest or its repackaging
  double received = 0;   // any other addition: deliveries, counts that found more
  double sale_out = 0;   // taken out by sales, as the trail records them
  double lost = 0;       // waste, expiry and negative adjustments (theft, counts that found less)
  double other_out = 0;  // any other removal, such as use on a crop cycle
  double sold = 0;       // the item's sales, as the sales record them
};

// The reason text is part of the rule. If movements for sales were written with other wording,
// they would count as other_out, and the comparison of sales with the trail would warn.
bool is_sale_movement(const ordered_json& movement) {
  return text_or(movement["movement_type"]) == "out" &&
         text_or(movement["reason"]).starts_with("Sale to ");
}

// Sorts one movement into exactly one flow; the order of the tests decides which. Removals carry a
// negative change, so subtracting it keeps the flow positive: waste of -3 raises lost by 3.
void add_movement(ItemFlows& flows, const ordered_json& movement) {
  const std::string type = text_or(movement["movement_type"]);
  const std::string reference = text_or(movement["reference_type"]);
  const double change = number_or_zero(movement["quantity_change"]);
  // Tested before the sign, so a negative movement with a harvest or repackaging reference lowers
  // stocked and does not count as a removal.
  if (reference == "harvest" || reference == "repackaging") {
    flows.stocked += change;
  } else if (change >= 0) {
    flows.received += change;
  } else if (is_sale_movement(movement)) {
    // Must come before the last branch, which would otherwise take sales as other removals.
    flows.sale_out -= change;
  } else if (type == "waste" || type == "expired" || type == "adjustment") {
    flows.lost -= change;
  } else {
    flows.other_out -= change;
  }
}

// The trail's own arithmetic: each movement adds up, each starts where the one before ended, the
// first starts from nothing, and the last ends at the item's quantity.
void check_trail(const ordered_json& item, const ordered_json& movements, json& warnings) {
  const std::string name = text_or(item["product_name"], "A stock item");
  const std::string unit = text_or(item["unit"]);
  // Where the trail stands so far. It starts at 0, so a first movement that continues from any
  // other quantity is reported.
  double before = 0;
  bool first = true;
  for (const auto& movement : movements) {
    const double previous = number_or_zero(movement["previous_quantity"]);
    const double change = number_or_zero(movement["quantity_change"]);
    const double after = number_or_zero(movement["new_quantity"]);
    const std::string day = day_of(movement["movement_date"]);
    // For example, previous 10, change -3 and new quantity 6 are reported as "10 - 3 is not 6".
    if (!same(previous + change, after)) {
      warnings.push_back("A movement of " + name + " on " + day + " does not add up (" +
                         amount(previous) + (change < 0 ? " - " : " + ") +
                         amount(std::fabs(change)) + " is not " + amount(after) +
                         "): it was changed outside the stock trail.");
    }
    if (!same(previous, before)) {
      warnings.push_back(
          "The stock trail of " + name + " breaks on " + day + ": it continues from " +
          quantity(previous, unit) +
          (first ? " where it should start from 0."
                 : " where the movement before ended at " + quantity(before, unit) + "."));
    }
    // Goes on from the stored end, even when that movement did not add up, so one wrong movement
    // is not reported again at each later one.
    before = after;
    first = false;
  }
  const double on_hand = number_or_zero(item["quantity"]);
  // With no movements the trail ends at 0, so an item that holds stock without a trail is reported
  // here too.
  if (!same(before, on_hand)) {
    warnings.push_back(name + " holds " + quantity(on_hand, unit) +
                       ", but its stock trail ends at " + quantity(before, unit) +
                       ": the quantity was changed without a movement.");
  }
}

// Gives null both for a missing cycle id and for an id with no row, so callers need to test only
// for null.
ordered_json cycle_summary(bridge::Connection& db, const json& cycle_id) {
  if (!cycle_id.is_string()) return nullptr;
  return api::first_or_null(db.select(kCycleSql, json::array({cycle_id})));
}

// Adds the per-type rows up to one total and one date span. Without a cycle id the result has the
// same shape, with 0, null dates and no types.
ordered_json record_summary(bridge::Connection& db, const json& cycle_id) {
  ordered_json types = ordered_json::array();
  long long total = 0;
  std::string first_date, last_date;
  if (cycle_id.is_string()) {
    types = db.select(kRecordTypesSql, json::array({cycle_id}));
    for (const auto& type : types) {
      total += type["count"].get<long long>();
      const std::string first = text_or(type["first_date"]);
      const std::string last = text_or(type["last_date"]);
      // Dates are compared as text, which sorts year-first dates correctly. An empty first date is
      // skipped because it would sort before every real one; the latest date needs no such test,
      // since empty text is never greater.
      if (!first.empty() && (first_date.empty() || first < first_date)) first_date = first;
      if (last > last_date) last_date = last;
    }
  }
  return {{"total", total},
          {"firstDate", first_date.empty() ? json(nullptr) : json(first_date)},
          {"lastDate", last_date.empty() ? json(nullptr) : json(last_date)},
          {"types", std::move(types)}};
}

// `batch` is a row of kBatchSql. The item loop must finish before the comparisons below it, which
// need the totals and units of all items.
ordered_json trace_on(bridge::Connection& db, const ordered_json& batch) {
  const json batch_id = batch["id"];
  ordered_json cycle = cycle_summary(db, batch["crop_cycle_id"]);
  ordered_json crop_type =
      cycle.is_object() && cycle["crop_type_id"].is_string()
          ? api::first_or_null(db.select(kCropTypeSql, json::array({cycle["crop_type_id"]})))
          : ordered_json(nullptr);
  ordered_json runs = db.select(kRepackagingSql, json::array({batch_id}));
  ordered_json items = db.select(kItemsSql, json::array({batch_id}));

  json warnings = json::array();
  ItemFlows totals;
  double in_stock = 0;
  std::set<std::string> units;
  // Taken by reference because the movements and sales are attached to the item rows, which are
  // themselves returned.
  for (auto& item : items) {
    ordered_json movements = db.select(kMovementsSql, json::array({item["id"]}));
    ordered_json sales = ordered_json::array();
    ItemFlows flows;
    for (const auto& movement : movements) add_movement(flows, movement);
    for (const auto& sale : db.select(kItemSalesSql, json::array({item["id"]}))) {
      flows.sold += number_or_zero(sale["quantity"]);
      sales.push_back(sale_summary(sale));
    }
    const std::string name = text_or(item["product_name"], "A stock item");
    const std::string unit = text_or(item["unit"]);
    check_trail(item, movements, warnings);
    // Compares two separate records of the same sales. Sales of 8 and 4 make 12; if the trail
    // holds only the movement of -8, it records 8 and a warning follows.
    if (!same(flows.sold, flows.sale_out)) {
      warnings.push_back("Sales of " + name + " total " + quantity(flows.sold, unit) +
                         ", but its stock trail records " + quantity(flows.sale_out, unit) +
                         " sold.");
    }
    totals.stocked += flows.stocked;
    totals.received += flows.received;
    totals.sale_out += flows.sale_out;
    totals.lost += flows.lost;
    totals.other_out += flows.other_out;
    totals.sold += flows.sold;
    in_stock += number_or_zero(item["quantity"]);
    // An item without a unit adds an empty string, which counts as a unit of its own next to "kg".
    units.insert(unit);
    // Moved only now, since the flows and check_trail had to read the movements first.
    item["movements"] = std::move(movements);
    item["sales"] = std::move(sales);
  }

  const std::string harvest_unit = text_or(batch["unit"]);
  // Without items the harvest unit is shown. With several units this is the first in sorted order,
  // as std::set keeps them, and the warning below says that the totals mix units.
  const std::string unit = units.empty() ? harvest_unit : *units.begin();
  const double harvested = number_or_zero(batch["quantity"]);
  // At most one of these warnings is given. Comparing the amount stocked with the harvest or the
  // packages makes sense only when there are items and they share one unit, so those cases are
  // ruled out first.
  if (items.empty()) {
    warnings.push_back("Nothing from this batch has been taken into stock.");
  } else if (units.size() > 1) {
    warnings.push_back(
        "The stock items of this batch are kept in different units; the totals add them as they "
        "stand.");
  } else if (!runs.empty()) {
    // After repackaging, stock is compared with the packages made and not with the harvest: 100 kg
    // packed into 40 packages should show 40 stocked.
    double packages = 0;
    for (const auto& run : runs) packages += number_or_zero(run["total_packages"]);
    if (!same(packages, totals.stocked)) {
      warnings.push_back("The repackaging made " + amount(packages) + " packages, but " +
                         quantity(totals.stocked, unit) + " were taken into stock.");
    }
  } else if (unit == harvest_unit && !same(harvested, totals.stocked)) {
    warnings.push_back("The batch was harvested as " + quantity(harvested, harvest_unit) +
                       ", but " + quantity(totals.stocked, unit) + " were taken into stock.");
  }
  // Uses the sales' own figure, not sale_out, so a sale missing from the trail shows up here as
  // well. Example: 40 packaged + 5 received - 12 sold - 2 lost - 1 other leaves 30 expected in
  // stock.
  const double expected =
      totals.stocked + totals.received - totals.sold - totals.lost - totals.other_out;
  // Without items every figure is 0, and that case already has its own warning.
  if (!items.empty() && !same(expected, in_stock)) {
    warnings.push_back("The totals do not reconcile: packaged " + amount(totals.stocked) +
                       " + received " + amount(totals.received) + " - sold " + amount(totals.sold) +
                       " - lost " + amount(totals.lost) + " - other " + amount(totals.other_out) +
                       " = " + quantity(expected, unit) + ", but " + quantity(in_stock, unit) +
                       " are in stock.");
  }

  // Read before the result is built, because building it moves `warnings` away.
  const bool reconciled = warnings.empty();
  return {{"batch", batch},
          {"cycle", std::move(cycle)},
          {"cropType", std::move(crop_type)},
          {"records", record_summary(db, batch["crop_cycle_id"])},
          {"repackaging", std::move(runs)},
          {"items", std::move(items)},
          {"totals",
           {{"harvested", harvested},
            {"harvestUnit", harvest_unit},
            {"packaged", totals.stocked},
            {"received", totals.received},
            {"sold", totals.sold},
            {"lost", totals.lost},
            {"otherOut", totals.other_out},
            {"inStock", in_stock},
            {"unit", unit}}},
          {"reconciled", reconciled},
          {"warnings", std::move(warnings)}};
}

}  // namespace

// The lease is held until the trace is complete, since trace_on only borrows the connection.
ordered_json trace_batch(DatabaseService& service, const std::string& batch_id) {
  auto lease = service.readDatabase();
  const ordered_json batch = api::first_or_null(lease->select(kBatchSql, json::array({batch_id})));
  if (batch.is_null()) throw std::runtime_error("Harvest batch not found");
  return trace_on(*lease, batch);
}

// Only a missing sale throws. A sale without a stock item, or an item without a batch, still gives
// an answer with null in those places.
ordered_json trace_sale(DatabaseService& service, const std::string& sale_id) {
  auto lease = service.readDatabase();
  const ordered_json sale = api::first_or_null(lease->select(kSaleSql, json::array({sale_id})));
  if (sale.is_null()) throw std::runtime_error("Sale not found");
  ordered_json summary = sale_summary(sale);
  summary["product_name"] = sale["product_name"];
  ordered_json item =
      sale["inventory_id"].is_string()
          ? api::first_or_null(lease->select(kSaleItemSql, json::array({sale["inventory_id"]})))
          : ordered_json(nullptr);
  ordered_json trace = nullptr;
  if (item.is_object() && item["harvest_batch_id"].is_string()) {
    const ordered_json batch =
        api::first_or_null(lease->select(kBatchSql, json::array({item["harvest_batch_id"]})));
    // A batch link that finds no row leaves the trace null, and the cycle is then looked up from
    // the sale.
    if (batch.is_object()) trace = trace_on(*lease, batch);
  }
  // A trace already carries its cycle, so the sale's own cycle is read only when there is no
  // trace.
  ordered_json cycle = trace.is_null() ? cycle_summary(*lease, sale["crop_cycle_id"]) : nullptr;
  // Harvest stock keeps its origin figures when its cycle is deleted and its batch link emptied.
  const bool cycle_deleted = trace.is_null() && cycle.is_null() && item.is_object() &&
                             item["harvest_batch_id"].is_null() &&
                             !item["original_harvest_unit"].is_null();
  // Needed only for the test above and not part of the returned item.
  if (item.is_object()) item.erase("original_harvest_unit");
  return {{"sale", std::move(summary)},
          {"item", std::move(item)},
          {"trace", std::move(trace)},
          {"cycle", std::move(cycle)},
          {"cycleDeleted", cycle_deleted}};
}

ordered_json list_cycle_batches(DatabaseService& service, const std::string& cycle_id) {
  auto lease = service.readDatabase();
  return lease->select(kCycleBatchesSql, json::array({cycle_id}));
}

}  // namespace data
