/*
 * Lists, reads, starts, edits and deletes the crop cycles of a farm. Form values go through the
 * crop_form helpers and the local calendar_day and amount, so a refused value throws before the
 * statement that would store it runs. Starting and deleting touch several tables and do so inside
 * one transaction ending in commit(), whereas an edit is a single UPDATE. Each public function
 * takes its own database lease. The screen's list and the single read fill in a display name when
 * the cycle has none of its own.
 */
#include "data/crops/crop_cycles.h"

#include <optional>
#include <stdexcept>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/api_support.h"
#include "data/crops/crop_form.h"
#include "data/crops/stock_usage.h"
#include "data/database_service.h"
#include "data/safety/deleted_records.h"
#include "data/stock/inventory.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Name and variety come from crop_types as they stand now. The inner join also means that a cycle
// whose crop type row is gone does not appear.
constexpr char kSelectCropCyclesByFarmSql[] =
    "SELECT cc.id, cc.farm_id, ct.name, ct.variety, cc.planting_date, cc.expected_harvest_date, "
    "cc.actual_harvest_date, cc.area_planted, cc.area_unit, cc.status, cc.yield_expected, "
    "cc.yield_actual, cc.yield_unit, cc.notes, cc.created_at, cc.updated_at, cc.cycle_name "
    "FROM crop_cycles cc JOIN crop_types ct ON cc.crop_type_id = ct.id "
    "WHERE cc.farm_id = $1 ORDER BY cc.created_at DESC";

// The screen's list: the statement above plus the link and the stage of the latest growth record
// that names one. Unreadable record data is skipped rather than failing the whole list.
constexpr char kListCropCyclesSql[] =
    "SELECT cc.id, cc.farm_id, cc.crop_type_id, ct.name, ct.variety, cc.planting_date, "
    "cc.expected_harvest_date, cc.actual_harvest_date, cc.area_planted, cc.area_unit, cc.status, "
    "cc.yield_expected, cc.yield_actual, cc.yield_unit, cc.notes, cc.created_at, cc.updated_at, "
    "cc.cycle_name, "
    "(SELECT json_extract(cr.data, '$.growth_stage') FROM crop_records cr "
    "WHERE cr.crop_cycle_id = cc.id AND cr.record_type = 'growth' AND json_valid(cr.data) "
    "AND json_type(cr.data, '$.growth_stage') = 'text' "
    "ORDER BY cr.record_date DESC, cr.created_at DESC LIMIT 1) AS growth_stage "
    "FROM crop_cycles cc JOIN crop_types ct ON cc.crop_type_id = ct.id "
    "WHERE cc.farm_id = $1 ORDER BY cc.created_at DESC";

// Reads the name and variety stored on the cycle itself, without a join, so the row is found
// whether or not its crop type still exists.
constexpr char kSelectCropCycleSql[] =
    "SELECT cc.id, cc.farm_id, cc.crop_type_id, cc.name, cc.variety, cc.planting_date, "
    "cc.expected_harvest_date, cc.actual_harvest_date, cc.area_planted, cc.area_unit, cc.status, "
    "cc.yield_expected, cc.yield_actual, cc.yield_unit, cc.notes, cc.created_at, cc.updated_at, "
    "cc.cycle_name FROM crop_cycles cc WHERE cc.id = $1";

// farm_id is selected for the ownership check in start_crop_cycle; the names and units are there
// to be copied onto the new cycle.
constexpr char kSelectCropTypeSql[] =
    "SELECT id, farm_id, name, variety, yield_unit, area_unit FROM crop_types WHERE id = $1";

// Columns not named here, actual_harvest_date and yield_actual among them, take their table
// defaults. The placeholders follow the column order, so a new column means renumbering and a
// matching change to the bound array.
constexpr char kInsertCropCycleSql[] =
    "INSERT INTO crop_cycles (id, farm_id, crop_type_id, name, variety, cycle_name, planting_date, "
    "expected_harvest_date, area_planted, area_unit, status, yield_expected, yield_unit, notes, "
    "created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16)";

// COALESCE keeps the stored status when $6 is null. The other form columns have no such guard, so
// a null there clears them.
constexpr char kUpdateCropCycleSql[] =
    "UPDATE crop_cycles SET cycle_name = $1, planting_date = $2, expected_harvest_date = $3, "
    "area_planted = $4, area_unit = $5, status = COALESCE($6, status), yield_expected = $7, "
    "yield_unit = $8, notes = $9, updated_at = $10 WHERE id = $11";

constexpr char kDeleteCropCycleSql[] = "DELETE FROM crop_cycles WHERE id = $1";

// Sales and stock hold money and movement trails, so a deleted cycle only loses its link to them.
constexpr char kUnlinkSalesSql[] =
    "UPDATE sales SET crop_cycle_id = NULL, updated_at = $2 WHERE crop_cycle_id = $1";
// Catches stock tied to the cycle directly and stock tied only through one of its harvest batches,
// and clears both links in either case. The subquery finds batches by their crop_cycle_id, so this
// must run while they still carry it.
constexpr char kUnlinkStockSql[] =
    "UPDATE inventory SET crop_cycle_id = NULL, harvest_batch_id = NULL, updated_at = $2 "
    "WHERE crop_cycle_id = $1 OR harvest_batch_id IN "
    "(SELECT id FROM harvest_batches WHERE crop_cycle_id = $1)";

// Always gives one row, even for an unknown id, whose counts could look like those of a cycle
// without links; `found` tells the two apart. Stock linked both directly and through a batch is
// counted once, because the two conditions are joined by OR in one subquery.
constexpr char kCountCycleLinksSql[] =
    "SELECT (SELECT COUNT(*) FROM crop_records WHERE crop_cycle_id = $1) AS records, "
    "(SELECT COUNT(*) FROM harvest_batches WHERE crop_cycle_id = $1) AS batches, "
    "(SELECT COUNT(*) FROM repackaging WHERE harvest_batch_id IN "
    "(SELECT id FROM harvest_batches WHERE crop_cycle_id = $1)) AS repackaging, "
    "(SELECT COUNT(*) FROM processing WHERE crop_cycle_id = $1) AS processing, "
    "(SELECT COUNT(*) FROM sales WHERE crop_cycle_id = $1) AS sales, "
    "(SELECT COUNT(*) FROM inventory WHERE crop_cycle_id = $1 OR harvest_batch_id IN "
    "(SELECT id FROM harvest_batches WHERE crop_cycle_id = $1)) AS stock, "
    "EXISTS (SELECT 1 FROM crop_cycles WHERE id = $1) AS found";

bool is_status(const std::string& status) {
  // The match is exact, so "Planted" with a capital is not a status.
  for (const char* known : {"planned", "planted", "growing", "ready", "harvested", "failed"}) {
    if (status == known) return true;
  }
  return false;
}

// A calendar day, or nullopt when empty; anything else is refused with `label` in the text.
std::optional<std::string> calendar_day(const json& form, std::string_view key,
                                        std::string_view label) {
  auto day = crop_form::trimmed(form, key);
  if (day && !crop_form::is_calendar_day(*day)) {
    throw std::invalid_argument("Invalid " + std::string(label) + ": " + *day);
  }
  return day;
}

// Areas and yields are amounts: a negative one is refused, as the create and the edit both read it.
std::optional<double> amount(const json& form, std::string_view key) {
  auto value = crop_form::nonzero_number(form, key);
  // A nullopt skips the test and is later bound as NULL, while -2.5 for area_planted throws with
  // that key in the text.
  if (value && *value < 0) {
    throw std::invalid_argument("invalid value for " + std::string(key) +
                                ": expected a number of 0 or more");
  }
  return value;
}

// Falls back in steps: a non-empty cycle_name, else the crop name with " Cycle" added, else an
// empty string. A null cycle_name with the name "Maize" gives "Maize Cycle". The row must come
// from a select that has both columns, since reading a missing key through a const json is
// undefined.
std::string display_name(const ordered_json& row) {
  const ordered_json& cycle_name = row["cycle_name"];
  if (cycle_name.is_string() && !cycle_name.get_ref<const std::string&>().empty()) {
    return cycle_name.get<std::string>();
  }
  const ordered_json& name = row["name"];
  return name.is_string() && !name.get_ref<const std::string&>().empty()
             ? name.get<std::string>() + " Cycle"
             : std::string();
}

}  // namespace

ordered_json get_crop_cycles_by_farm(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  // Rows go out as selected, so cycle_name may be null or empty here, unlike in list_crop_cycles.
  return lease->select(kSelectCropCyclesByFarmSql, json::array({farm_id}));
}

ordered_json list_crop_cycles(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  ordered_json rows = lease->select(kListCropCyclesSql, json::array({farm_id}));
  for (ordered_json& row : rows) {
    // Worked out before either key is overwritten, as display_name reads both. Afterwards the two
    // hold the same text and the crop type's own name is gone from the row; crop_type_id still
    // leads to it.
    const std::string name = display_name(row);
    row["cycle_name"] = name;
    row["name"] = name;
  }
  return rows;
}

ordered_json get_crop_cycle(DatabaseService& service, const std::string& cycle_id) {
  auto lease = service.getDatabase();
  ordered_json row =
      api::first_or_null(lease->select(kSelectCropCycleSql, json::array({cycle_id})));
  // An unknown id gives null, not an error.
  if (row.is_null()) return row;
  const std::string name = display_name(row);
  // Here `name` keeps the stored crop name, and a row with neither name keeps its cycle_name as
  // read instead of getting an empty string.
  if (!name.empty()) row["cycle_name"] = name;
  return row;
}

// Names, dates and usages are checked before a lease is taken. The insert, the stock deductions
// and the read-back then share one transaction, so a deduction that throws never reaches commit().
ordered_json start_crop_cycle(DatabaseService& service, const json& crop_type,
                              const std::string& farm_id, const json& form, const json& usages) {
  crop_form::check_keys(form, "form",
                        {"cycle_name", "planting_date", "expected_harvest_date", "area_planted",
                         "area_unit", "yield_expected", "yield_unit", "notes"});
  // Only the id is taken from the passed record. Name, variety and default units come from the
  // stored type, so an outdated copy held by the caller does not reach the new row.
  auto crop_type_id = crop_type.is_object() ? crop_form::text(crop_type, "id") : std::nullopt;
  if (!crop_type_id) throw std::invalid_argument("invalid argument cropType: expected a record");
  // Kept as typed: the name is the user's own and the stock reasons quote it.
  const std::string cycle_name = crop_form::text(form, "cycle_name").value_or("");
  if (crop_form::trim(cycle_name).empty()) throw std::runtime_error("Cycle name is required");
  auto planting_date = calendar_day(form, "planting_date", "planting date");
  if (!planting_date) throw std::runtime_error("Planting date is required");
  auto expected_harvest_date = calendar_day(form, "expected_harvest_date", "expected harvest date");
  const std::vector<StockUsage> entries = stock_usages_from_json(usages);

  auto lease = service.getDatabase();
  bridge::Connection& db = *lease;
  const std::string id = DatabaseService::random_uuid();
  // One timestamp serves the status, both row times and the deductions. Days compare correctly as
  // text in YYYY-MM-DD form: if now falls on the 10th, planting on the 11th gives "planned" and on
  // the 10th "planted".
  const std::string now = DatabaseService::now_iso();
  // A day after today's UTC date starts after this instant; today's has already begun.
  const std::string status = *planting_date > now.substr(0, 10) ? "planned" : "planted";

  bridge::Transaction transaction(db);
  const ordered_json stored_type =
      api::first_or_null(db.select(kSelectCropTypeSql, json::array({*crop_type_id})));
  // A type belonging to another farm is answered in the same words as a missing one, and no cycle
  // is created for it.
  if (stored_type.is_null() || stored_type["farm_id"] != farm_id) {
    throw std::runtime_error("Crop type not found");
  }
  // Units the form leaves out fall back to those of the crop type. The amounts are read while this
  // array is being built, so a negative one throws before the insert runs, with the transaction
  // already open.
  db.execute(
      kInsertCropCycleSql,
      json::array({id, farm_id, *crop_type_id, stored_type["name"], stored_type["variety"],
                   cycle_name, *planting_date, api::nullable(expected_harvest_date),
                   api::nullable(amount(form, "area_planted")),
                   crop_form::trimmed(form, "area_unit").value_or(stored_type["area_unit"]), status,
                   api::nullable(amount(form, "yield_expected")),
                   crop_form::trimmed(form, "yield_unit").value_or(stored_type["yield_unit"]),
                   api::nullable(crop_form::trimmed(form, "notes")), now, now}));
  const UsageReference reference{"crop_cycle", id, "crop cycle: " + cycle_name};
  // Each usage carries the same reference, made of the new cycle's id and its name as typed. With
  // no entries, stock is left alone.
  for (const StockUsage& usage : entries) deduct_stock_usage(db, farm_id, usage, reference, now);
  // Read back before the commit, so the caller gets the row as stored, defaults included. No
  // display name is needed, as a blank cycle_name was refused above.
  ordered_json row = api::first_or_null(db.select(kSelectCropCycleSql, json::array({id})));
  transaction.commit();
  return row;
}

// Takes the form as the whole new state, not as a patch: a field left out arrives as nullopt and
// empties its column, status excepted. A caller changing one field must therefore send the others
// too.
ordered_json update_crop_cycle(DatabaseService& service, const json& cycle, const json& form) {
  crop_form::check_keys(form, "form",
                        {"cycle_name", "status", "planting_date", "expected_harvest_date",
                         "area_planted", "area_unit", "yield_expected", "yield_unit", "notes"});
  auto cycle_id = cycle.is_object() ? crop_form::text(cycle, "id") : std::nullopt;
  if (!cycle_id) throw std::invalid_argument("invalid argument cycle: expected a record");
  auto name = crop_form::trimmed(form, "cycle_name");
  if (!name) throw std::runtime_error("Crop name is required");
  auto status = crop_form::trimmed(form, "status");
  // A missing status is accepted, since the UPDATE then keeps the stored one.
  if (status && !is_status(*status)) throw std::invalid_argument("Invalid status: " + *status);
  auto planting_date = calendar_day(form, "planting_date", "planting date");
  auto expected_harvest_date = calendar_day(form, "expected_harvest_date", "expected harvest date");
  auto area_planted = amount(form, "area_planted");
  auto area_unit = crop_form::trimmed(form, "area_unit");
  auto yield_expected = amount(form, "yield_expected");
  auto yield_unit = crop_form::trimmed(form, "yield_unit");
  auto notes = crop_form::trimmed(form, "notes");

  auto lease = service.getDatabase();
  const std::string now = DatabaseService::now_iso();
  const auto result = lease->execute(
      kUpdateCropCycleSql,
      json::array({*name, api::nullable(planting_date), api::nullable(expected_harvest_date),
                   api::nullable(area_planted), api::nullable(area_unit), api::nullable(status),
                   api::nullable(yield_expected), api::nullable(yield_unit), api::nullable(notes),
                   now, *cycle_id}));
  // No select comes first; an UPDATE that matches no row is how an unknown id shows itself.
  if (result.rows_affected == 0) throw std::runtime_error("Crop cycle not found");

  // The answer is the caller's record with the form laid over it, not a fresh read, so fields
  // outside the form, such as crop_type_id, come back just as they were passed in.
  ordered_json updated = cycle;
  updated["cycle_name"] = *name;
  // Only the answer changes here: the UPDATE does not write the name column, which keeps the crop
  // name copied at the start.
  updated["name"] = *name;
  updated["planting_date"] = api::nullable(planting_date);
  updated["expected_harvest_date"] = api::nullable(expected_harvest_date);
  updated["area_planted"] = api::nullable(area_planted);
  updated["area_unit"] = api::nullable(area_unit);
  // Mirrors the COALESCE in the statement; without a new status the answer shows whatever the
  // caller's record held.
  if (status) updated["status"] = *status;
  updated["yield_expected"] = api::nullable(yield_expected);
  updated["yield_unit"] = api::nullable(yield_unit);
  updated["notes"] = api::nullable(notes);
  updated["updated_at"] = now;
  return updated;
}

std::string delete_crop_cycle(DatabaseService& service, const std::string& cycle_id) {
  auto lease = service.getDatabase();
  bridge::Transaction transaction(*lease);
  const std::string now = DatabaseService::now_iso();
  // Must run before the two unlinks, while sales and stock still point at the cycle. Afterwards
  // those links are NULL and can no longer be read from the tables.
  const std::string entry_id = keep_deleted(*lease, "crop_cycle", "crop_cycles", cycle_id, now,
                                            links_emptied_by("crop_cycle"));
  lease->execute(kUnlinkSalesSql, json::array({cycle_id, now}));
  lease->execute(kUnlinkStockSql, json::array({cycle_id, now}));
  // An id that matches no cycle throws before commit(), so the unlinking above is not committed
  // either.
  if (lease->execute(kDeleteCropCycleSql, json::array({cycle_id})).rows_affected == 0) {
    throw std::runtime_error("Crop cycle not found");
  }
  transaction.commit();
  return entry_id;
}

ordered_json count_crop_cycle_links(DatabaseService& service, const std::string& cycle_id) {
  auto lease = service.getDatabase();
  ordered_json row =
      api::first_or_null(lease->select(kCountCycleLinksSql, json::array({cycle_id})));
  // EXISTS yields the integer 1 or 0, hence the comparison with 1. The helper column is then
  // dropped so that only counts reach the caller.
  if (row.is_null() || row["found"] != 1) throw std::runtime_error("Crop cycle not found");
  row.erase("found");
  return row;
}

}  // namespace data
