/*
 * Turns a harvest batch into a stock item, either in its own unit or counted in packages, and
 * keeps the record of each repackaging run. Call arguments become a HarvestStock first;
 * insert_harvest_stock then stores the optional run, the item and its opening movement, in that
 * order, because each step uses figures or ids of the one before. The insert helpers work on the
 * caller's connection and timestamp, which lets create_inventory_item_with_repackaging put
 * everything in one transaction. Package counts, ratios and waste shares are computed here from
 * the entered quantities, not taken from the caller.
 */
#include "data/crops/repackaging.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "core/random.h"
#include "data/access/session.h"
#include "data/api_support.h"
#include "data/checks.h"
#include "data/crops/crop_form.h"
#include "data/database_service.h"
#include "data/record_update.h"
#include "data/units/units.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// $21 fills both created_at and updated_at, so a new run starts with the two equal. The values are
// bound by position and must keep this column order.
constexpr char kInsertRepackagingSql[] =
    "INSERT INTO repackaging (id, harvest_batch_id, farm_id, original_quantity, original_unit, "
    "package_size, package_unit, total_packages, packages_per_original_unit, packaging_type, "
    "packaging_material, packaging_cost_per_unit, total_packaging_cost, labor_hours, labor_cost, "
    "repackaging_location, quality_control_notes, waste_quantity, waste_percentage, "
    "repackaging_date, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, "
    "$19, $20, $21, $21)";

constexpr char kSelectRepackagingSql[] = "SELECT * FROM repackaging WHERE id = $1";

constexpr char kSelectRepackagingByBatchSql[] =
    "SELECT * FROM repackaging WHERE harvest_batch_id = $1 ORDER BY created_at DESC";

constexpr char kSelectRepackagingByFarmSql[] =
    "SELECT * FROM repackaging WHERE farm_id = $1 ORDER BY created_at DESC";

// These five columns are exactly what insert_harvest_stock reads from a batch; a further read
// there needs its column added here.
constexpr char kSelectBatchSql[] =
    "SELECT id, crop_cycle_id, batch_number, quantity, unit FROM harvest_batches WHERE id = $1";

// product_type is fixed to 'finished_goods' whatever the classification in $6 says, so the two
// columns can differ, for example for 'raw_harvest'. $28 serves as both timestamps.
constexpr char kInsertHarvestItemSql[] =
    "INSERT INTO inventory (id, farm_id, crop_cycle_id, harvest_batch_id, product_name, "
    "product_type, classification, category, quantity, unit, status, quality_grade, unit_cost, "
    "total_value, location, batch_lot_number, min_stock_level, max_stock_level, reorder_point, "
    "reorder_quantity, auto_reorder, sales_channels, aging_days, shelf_life_days, expiry_date, "
    "is_repackaged, original_harvest_quantity, original_harvest_unit, package_size, package_unit, "
    "packages_per_original_unit, repackaging_date, repackaging_notes, notes, created_at, "
    "updated_at) "
    "VALUES ($1, $2, $3, $4, $5, 'finished_goods', $6, 'harvest', $7, $8, $9, NULL, $10, $11, $12, "
    "$13, $14, 0, $15, 0, 0, $16, 0, $17, $18, $19, $20, $21, $22, $23, $24, $25, $26, $27, $28, "
    "$28)";

// An opening movement goes from 0 to the full quantity, which is why $4 is bound once but used as
// both the change and the new quantity.
constexpr char kInsertFirstMovementSql[] =
    "INSERT INTO inventory_movements (id, inventory_id, farm_id, movement_type, quantity_change, "
    "previous_quantity, new_quantity, reference_type, reference_id, reason, cost_per_unit, "
    "total_cost, location_to, batch_lot_number, original_unit_quantity, package_quantity, "
    "movement_unit_type, notes, movement_date, created_at, recorded_by) "
    "VALUES ($1, $2, $3, 'in', $4, 0, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, "
    "$17, $18)";

constexpr char kSelectItemSql[] = "SELECT * FROM inventory WHERE id = $1";

// The farm is taken from the batch's crop cycle. With the inner join, a batch whose cycle does not
// exist yields no row and counts as not found.
constexpr char kSelectBatchFarmSql[] =
    "SELECT cc.farm_id FROM harvest_batches hb JOIN crop_cycles cc ON cc.id = hb.crop_cycle_id "
    "WHERE hb.id = $1";

// Shared by new runs and partial updates. The stricter demand that the original quantity and the
// package size be above 0 is made separately in insert_repackaging.
constexpr checks::Rule kRules[] = {
    {"original_quantity", checks::Kind::kNonNegative},
    {"package_size", checks::Kind::kNonNegative},
    {"total_packages", checks::Kind::kNonNegative},
    {"packages_per_original_unit", checks::Kind::kNonNegative},
    {"packaging_cost_per_unit", checks::Kind::kNonNegative},
    {"total_packaging_cost", checks::Kind::kNonNegative},
    {"labor_hours", checks::Kind::kNonNegative},
    {"labor_cost", checks::Kind::kNonNegative},
    {"waste_quantity", checks::Kind::kNonNegative},
    {"waste_percentage", checks::Kind::kPercentage},
    {"repackaging_date", checks::Kind::kDate},
    {"harvest_batch_id", checks::Kind::kText},
};

// A batch of another farm is "not found" from this one.
void require_batch_of_farm(bridge::Connection& db, const std::string& batch_id,
                           const std::string& farm_id) {
  const auto row = api::first_or_null(db.select(kSelectBatchFarmSql, json::array({batch_id})));
  // The null test has to come first: without a row there is no farm_id to compare.
  if (row.is_null() || row["farm_id"] != farm_id) {
    throw std::runtime_error("Harvest batch not found");
  }
}

// Matched exactly, including case, by is_one_of.
constexpr std::array<std::string_view, 4> kClassifications{"raw_harvest", "processing_queue",
                                                           "finished_goods", "direct_sale_items"};

constexpr std::array<std::string_view, 6> kSalesChannels{
    "farm_stand", "wholesale", "online", "farmers_market", "restaurant", "grocery_store"};

// Holds the same 22 columns as kInsertRepackagingSql, so a new column of the table belongs in
// both. The list is built on first use and lives until the program ends, so the returned reference
// stays valid.
const std::vector<std::string_view>& repackaging_columns() {
  static const std::vector<std::string_view> columns{"id",
                                                     "harvest_batch_id",
                                                     "farm_id",
                                                     "original_quantity",
                                                     "original_unit",
                                                     "package_size",
                                                     "package_unit",
                                                     "total_packages",
                                                     "packages_per_original_unit",
                                                     "packaging_type",
                                                     "packaging_material",
                                                     "packaging_cost_per_unit",
                                                     "total_packaging_cost",
                                                     "labor_hours",
                                                     "labor_cost",
                                                     "repackaging_location",
                                                     "quality_control_notes",
                                                     "waste_quantity",
                                                     "waste_percentage",
                                                     "repackaging_date",
                                                     "created_at",
                                                     "updated_at"};
  return columns;
}

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& known, const std::string& value) {
  return std::find(known.begin(), known.end(), value) != known.end();
}

// The test is on the optional, not on the number: a given 0 is returned here and left to the
// caller's own range checks.
double required_number(const json& record, std::string_view key) {
  const auto value = api::number_field(record, key);
  if (!value) throw std::invalid_argument("Missing repackaging field: " + std::string(key));
  return *value;
}

std::string required_text(const json& record, std::string_view key) {
  const auto value = api::nonempty_text_field(record, key);
  if (!value) throw std::invalid_argument("Missing repackaging field: " + std::string(key));
  return *value;
}

// Cuts the day out of the timestamp and so relies on it starting with YYYY-MM-DD, ten characters;
// add_days refuses anything else.
std::string today_utc() { return DatabaseService::now_iso().substr(0, 10); }

}  // namespace

// Throwing on an unconvertible pair stops insert_repackaging before its write, since the package
// count is worked out ahead of the insert.
double conversion_factor(const std::string& original_unit, const std::string& package_unit) {
  const auto factor = units::factor(original_unit, package_unit);
  if (!factor) {
    throw std::invalid_argument("Cannot repackage " + original_unit + " into packages of " +
                                package_unit + ": " + original_unit + " cannot be converted to " +
                                package_unit);
  }
  return *factor;
}

// Converts first and divides after, so the package size is compared in its own unit: 2 tons in 50
// kg packages is 2 * 1000 = 2000 kg, which makes 40 packages.
long long total_packages(double original_quantity, const std::string& original_unit,
                         double package_size, const std::string& package_unit) {
  return units::whole_count(original_quantity * conversion_factor(original_unit, package_unit),
                            package_size);
}

std::string add_days(const std::string& day, long long days) {
  // The fixed offsets 0, 5 and 8 below fit only a YYYY-MM-DD text, so the form is settled before
  // anything is cut out of it.
  if (!crop_form::is_calendar_day(day)) throw std::invalid_argument("Invalid date: " + day);
  using namespace std::chrono;
  const year_month_day start{year{std::stoi(day.substr(0, 4))},
                             month{static_cast<unsigned>(std::stoi(day.substr(5, 2)))},
                             std::chrono::day{static_cast<unsigned>(std::stoi(day.substr(8, 2)))}};
  // Going through sys_days makes this a count of days, so month ends, leap days and year changes
  // come out right: 2024-02-28 plus 2 is 2024-03-01.
  const year_month_day end{sys_days{start} + std::chrono::days{days}};
  char text[32];
  // Zero padding keeps the result in the form that add_days itself accepts and that sorts by date
  // as plain text.
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(end.year()),
                static_cast<unsigned>(end.month()), static_cast<unsigned>(end.day()));
  return text;
}

HarvestStock harvest_stock_from_args(const json& args) {
  HarvestStock stock;
  // Trimmed before the empty test, so a name of blanks alone is refused like a missing one.
  stock.product_name = crop_form::trim(api::optional_string_arg(args, "productName").value_or(""));
  if (stock.product_name.empty()) throw std::runtime_error("Product name is required");
  stock.classification = api::string_arg(args, "classification");
  if (!is_one_of(kClassifications, stock.classification)) {
    throw std::invalid_argument("Invalid classification: " + stock.classification);
  }
  // A missing or null list leaves sales_channels empty, which insert_harvest_stock stores as the
  // text [] and not as null.
  const auto channels = args.find("salesChannels");
  if (channels != args.end() && !channels->is_null()) {
    if (!channels->is_array()) {
      throw std::invalid_argument("invalid argument salesChannels: expected an array");
    }
    for (const json& channel : *channels) {
      // The kind is tested before the value is read, because get<std::string> throws its own error
      // on a non-string. dump() can print the refused value whatever its kind.
      if (!channel.is_string() || !is_one_of(kSalesChannels, channel.get<std::string>())) {
        throw std::invalid_argument("Unknown sales channel: " + channel.dump());
      }
      const std::string id = channel.get<std::string>();
      // The first mention of a channel fixes its place and later ones are dropped: online,
      // wholesale, online becomes online, wholesale.
      if (std::find(stock.sales_channels.begin(), stock.sales_channels.end(), id) ==
          stock.sales_channels.end()) {
        stock.sales_channels.push_back(id);
      }
    }
  }
  stock.unit_cost = api::optional_number_arg(args, "unitCost").value_or(0);
  stock.location = api::optional_string_arg(args, "location");
  if (const auto days = api::optional_number_arg(args, "shelfLifeDays")) {
    // Part days are cut off: 7.9 becomes 7, and 0.5 becomes 0, which insert_harvest_stock treats
    // as having no expiry date.
    stock.shelf_life_days = static_cast<long long>(std::trunc(*days));
  }
  stock.min_stock_level = api::optional_number_arg(args, "minStockLevel");
  stock.reorder_point = api::optional_number_arg(args, "reorderPoint");
  stock.notes = api::optional_string_arg(args, "notes");
  const auto repackaging = args.find("repackaging");
  if (repackaging != args.end() && !repackaging->is_null()) {
    if (!repackaging->is_object()) {
      throw std::invalid_argument("invalid argument repackaging: expected an object");
    }
    // Only the outer kind is checked here. The fields inside are checked by insert_repackaging,
    // after the batch id has been filled in if it was left out.
    stock.repackaging = *repackaging;
  }
  return stock;
}

// Every check and calculation comes before the single insert, so refused input writes nothing. It
// opens no transaction; a caller that stores more than the run has to provide one.
ordered_json insert_repackaging(bridge::Connection& db, const std::string& farm_id,
                                const json& repackaging, const std::string& now) {
  // The accepted keys leave out the farm, which is its own parameter, and the figures derived
  // below: total packages, packages per original unit, total packaging cost and waste percentage.
  crop_form::check_keys(repackaging, "repackaging",
                        {"harvest_batch_id", "original_quantity", "original_unit", "package_size",
                         "package_unit", "packaging_type", "repackaging_date", "packaging_material",
                         "packaging_cost_per_unit", "labor_hours", "labor_cost",
                         "repackaging_location", "quality_control_notes", "waste_quantity"});
  checks::check_record(repackaging, kRules);
  const std::string batch_id = required_text(repackaging, "harvest_batch_id");
  // Done before the insert so that a run cannot be stored under one farm while its batch belongs
  // to another.
  require_batch_of_farm(db, batch_id, farm_id);
  const double original_quantity = required_number(repackaging, "original_quantity");
  const std::string original_unit = required_text(repackaging, "original_unit");
  const double package_size = required_number(repackaging, "package_size");
  const std::string package_unit = required_text(repackaging, "package_unit");
  const std::string packaging_type = required_text(repackaging, "packaging_type");
  const std::string date = required_text(repackaging, "repackaging_date");
  // insert_harvest_stock may pass this date on to add_days, which accepts calendar days only, so a
  // wrong day is turned away before the run is stored.
  if (!crop_form::is_calendar_day(date)) {
    throw std::invalid_argument("Invalid repackaging date: " + date);
  }
  // Both are divisors below: a zero would store infinite packages or no ratio at all.
  if (!(original_quantity > 0)) {
    throw std::runtime_error("A harvest must be above 0 to be repackaged");
  }
  if (!(package_size > 0)) throw std::runtime_error("Package size must be greater than 0");

  // For 100 kg in 5 kg packages this gives 20 packages and a stored ratio of 20 / 100 = 0.2
  // packages per kg; at 0.25 a package the total packaging cost is 5.
  const long long packages =
      total_packages(original_quantity, original_unit, package_size, package_unit);
  const double cost_per_package =
      api::number_field(repackaging, "packaging_cost_per_unit").value_or(0);
  // Waste counts in the original unit, since its percentage is taken of the original quantity: 4
  // kg of 100 kg is stored as 4. It does not reduce the package count, which comes from the full
  // quantity.
  const double waste = api::number_field(repackaging, "waste_quantity").value_or(0);
  const std::string id = core::random_uuid_v4();
  db.execute(
      kInsertRepackagingSql,
      json::array({id,
                   batch_id,
                   farm_id,
                   original_quantity,
                   original_unit,
                   package_size,
                   package_unit,
                   packages,
                   static_cast<double>(packages) / original_quantity,
                   packaging_type,
                   api::nullable(api::nonempty_text_field(repackaging, "packaging_material")),
                   cost_per_package,
                   cost_per_package * static_cast<double>(packages),
                   api::number_field(repackaging, "labor_hours").value_or(0),
                   api::number_field(repackaging, "labor_cost").value_or(0),
                   api::nullable(api::nonempty_text_field(repackaging, "repackaging_location")),
                   api::nullable(api::nonempty_text_field(repackaging, "quality_control_notes")),
                   waste,
                   waste / original_quantity * 100,
                   date,
                   now}));
  // The row is read back, so callers get the stored column names and values; insert_harvest_stock
  // takes its package figures from this result.
  return api::first_or_null(db.select(kSelectRepackagingSql, json::array({id})));
}

// The lease is held through both the insert and the read-back, so they run on the same connection.
ordered_json create_repackaging_record(DatabaseService& service, const std::string& farm_id,
                                       const json& repackaging) {
  auto lease = service.getDatabase();
  return insert_repackaging(*lease, farm_id, repackaging, DatabaseService::now_iso());
}

ordered_json get_repackaging_by_harvest_batch(DatabaseService& service,
                                              const std::string& harvest_batch_id) {
  auto lease = service.getDatabase();
  return lease->select(kSelectRepackagingByBatchSql, json::array({harvest_batch_id}));
}

ordered_json get_repackaging_by_farm(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  return lease->select(kSelectRepackagingByFarmSql, json::array({farm_id}));
}

void update_repackaging_record(DatabaseService& service, const std::string& repackaging_id,
                               const json& changes) {
  if (!changes.is_object()) throw std::invalid_argument("invalid changes: expected an object");
  auto lease = service.getDatabase();
  // The farm comes from the stored run, not from the caller, so a changed batch id is measured
  // against the farm the run already belongs to.
  const std::string farm_id =
      farm_of_record(*lease, "repackaging", repackaging_id, "Repackaging record not found");
  // Only a text batch id can be looked up. A value of another kind skips this test and is left to
  // the kText rule handed to update_record.
  if (auto batch = changes.find("harvest_batch_id"); batch != changes.end() && batch->is_string()) {
    require_batch_of_farm(*lease, batch->get<std::string>(), farm_id);
  }
  update_record(*lease,
                {"repackaging", repackaging_columns(), kRules, "Repackaging record not found"},
                repackaging_id, changes, DatabaseService::now_iso());
}

// Writes up to three rows that depend on each other, so the caller has to hold a transaction;
// otherwise a failure at the item or the movement would leave the earlier rows behind.
ordered_json insert_harvest_stock(bridge::Connection& db, const std::string& farm_id,
                                  const ordered_json& batch, const HarvestStock& stock,
                                  const std::string& now) {
  // `batch` is const, and nlohmann's const operator[] requires the key to exist, so any row passed
  // in must carry id, crop_cycle_id, batch_number, quantity and unit.
  const std::string batch_id = batch["id"].get<std::string>();
  const double batch_quantity = batch["quantity"].get<double>();
  const std::string batch_unit = batch["unit"].get<std::string>();
  const ordered_json& batch_number = batch["batch_number"];

  // Stays null for a harvest stocked as it is; that null decides every repackaged-or-plain choice
  // below and is also what the caller gets back.
  ordered_json run = nullptr;
  if (stock.repackaging) {
    // Works on a copy because `stock` is const and the batch id may have to be filled in.
    json record = *stock.repackaging;
    const auto given = record.find("harvest_batch_id");
    // A caller that creates the batch in the same unit of work cannot know its id yet, so absent
    // or null means this batch. A different id is refused, which keeps the run and the item on the
    // same batch.
    if (given == record.end() || given->is_null()) {
      record["harvest_batch_id"] = batch_id;
    } else if (*given != batch_id) {
      throw std::invalid_argument("The repackaging belongs to another harvest batch");
    }
    run = insert_repackaging(db, farm_id, record, now);
  }
  const bool repackaged = !run.is_null();
  // A repackaged item is counted in packages: 100 kg in 5 kg packages becomes quantity 20, unit
  // "packages", while 100 and kg go into the original harvest columns. The unit cost follows the
  // counted unit, so at 3 the total value is 60, against 300 for the plain harvest.
  const double quantity = repackaged ? run["total_packages"].get<double>() : batch_quantity;
  const std::string unit = repackaged ? "packages" : batch_unit;
  const double total_value = stock.unit_cost * quantity;

  // The reorder point wins, then the minimum level, and a 0 counts as not set: reorder point 0
  // with minimum 10 gives 10. The result is also stored as the item's reorder point. The status
  // test includes equality, so a quantity of 10 is then low_stock and 11 is in_stock; with neither
  // set, the threshold is 0.
  double threshold = 0;
  if (stock.reorder_point.value_or(0) != 0) {
    threshold = *stock.reorder_point;
  } else if (stock.min_stock_level.value_or(0) != 0) {
    threshold = *stock.min_stock_level;
  }
  std::optional<std::string> expiry_date;
  // Shelf life runs from the repackaging date, or from today in UTC for a plain harvest, not from
  // the harvest date: packed on 2024-01-30 with 7 days gives 2024-02-06. A life of 0 leaves the
  // expiry date null, though the 0 itself is still stored.
  if (stock.shelf_life_days.value_or(0) != 0) {
    const std::string start = repackaged ? run["repackaging_date"].get<std::string>() : today_utc();
    expiry_date = add_days(start, *stock.shelf_life_days);
  }
  // Empty text is stored as null, so a blank field and a missing one look the same in the table.
  const auto location = stock.location && !stock.location->empty() ? stock.location : std::nullopt;
  const auto notes = stock.notes && !stock.notes->empty() ? stock.notes : std::nullopt;
  // A named json null gives both arms of the conditionals below a common type, which a bare
  // nullptr beside a json value would not do plainly.
  const json null_if_plain = nullptr;

  // Made ahead of the insert because the movement and the final read-back both refer to the item
  // by it.
  const std::string item_id = core::random_uuid_v4();
  // The values follow the placeholders of kInsertHarvestItemSql by position. Sales channels go in
  // as JSON text, and the package columns stay null for a plain harvest.
  db.execute(kInsertHarvestItemSql,
             json::array({item_id,
                          farm_id,
                          batch["crop_cycle_id"],
                          batch_id,
                          stock.product_name,
                          stock.classification,
                          quantity,
                          unit,
                          quantity <= threshold ? "low_stock" : "in_stock",
                          stock.unit_cost,
                          total_value,
                          api::nullable(location),
                          batch_number,
                          stock.min_stock_level.value_or(0),
                          threshold,
                          json(stock.sales_channels).dump(),
                          api::nullable(stock.shelf_life_days),
                          api::nullable(expiry_date),
                          repackaged ? 1 : 0,
                          batch_quantity,
                          batch_unit,
                          repackaged ? json(run["package_size"]) : null_if_plain,
                          repackaged ? json(run["package_unit"]) : null_if_plain,
                          repackaged ? json(run["packages_per_original_unit"]) : null_if_plain,
                          repackaged ? json(run["repackaging_date"]) : null_if_plain,
                          repackaged ? json(run["quality_control_notes"]) : null_if_plain,
                          api::nullable(notes),
                          now}));

  const std::string count = crop_form::plain_number(quantity);
  // The movement points at what produced the stock: the run when repackaged, otherwise the batch.
  // Its date is then the run's plain day or the full timestamp `now`, so movement_date holds both
  // forms, while created_at takes `now` in either case.
  db.execute(
      kInsertFirstMovementSql,
      json::array({core::random_uuid_v4(), item_id, farm_id, quantity,
                   repackaged ? "repackaging" : "harvest",
                   repackaged ? run["id"].get<std::string>() : batch_id,
                   repackaged ? "Repackaged harvest from " +
                                    crop_form::plain_number(batch_quantity) + " " + batch_unit
                              : std::string("Initial harvest stock addition"),
                   stock.unit_cost, total_value, api::nullable(location), batch_number,
                   batch_quantity, repackaged ? json(quantity) : null_if_plain,
                   repackaged ? "package" : "original",
                   repackaged ? "Repackaged into " + count + " packages"
                              : std::string("Harvest from crop cycle"),
                   repackaged ? json(run["repackaging_date"]) : json(now), now,
                   // Who recorded it is the signed-in account, never an argument.
                   api::nullable(signed_in_user_id(db))}));

  ordered_json result = api::object_with_room(2);
  result["inventoryItem"] = api::first_or_null(db.select(kSelectItemSql, json::array({item_id})));
  // `run` is moved out only here, after its last use; the inserts above still read from it.
  result["repackaging"] = std::move(run);
  return result;
}

ordered_json create_inventory_item_with_repackaging(DatabaseService& service,
                                                    const std::string& farm_id,
                                                    const std::string& harvest_batch_id,
                                                    const HarvestStock& stock) {
  auto lease = service.getDatabase();
  // Opened before the batch is read, so the read and the writes belong to one unit. Being declared
  // after the lease, it is destroyed first, while the connection is still held.
  bridge::Transaction transaction(*lease);
  const ordered_json batch =
      api::first_or_null(lease->select(kSelectBatchSql, json::array({harvest_batch_id})));
  if (batch.is_null()) throw std::runtime_error("Harvest batch not found");
  // Needed here as well as in insert_repackaging, which runs only for repackaged stock; without it
  // a plain harvest would not be checked against the farm.
  require_batch_of_farm(*lease, harvest_batch_id, farm_id);
  ordered_json result =
      insert_harvest_stock(*lease, farm_id, batch, stock, DatabaseService::now_iso());
  // Reached only when the run, the item and the movement have all gone in; a throw from any of
  // them leaves the function before the commit.
  transaction.commit();
  return result;
}

}  // namespace data
