/*
 * Records harvests on crop cycles and numbers and stores the batches taken from them.
 * harvest_crop_cycle updates only the cycle's own figures, while batches are separate rows built
 * from a checked Harvest. The functions that take a Connection run inside whatever transaction the
 * caller holds, so a number can be counted and its batch inserted as one step; those that take the
 * service lease a connection themselves.
 */
#include "data/crops/harvest_batches.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "core/log.h"
#include "core/random.h"
#include "data/api_support.h"
#include "data/crops/crop_cycles.h"
#include "data/crops/crop_form.h"
#include "data/database_service.h"
#include "data/text_case.h"
#include "data/units/units.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr char kHarvestCropCycleSql[] =
    "UPDATE crop_cycles SET actual_harvest_date = $1, yield_actual = $2, status = $3, "
    "updated_at = $4 WHERE id = $5";

constexpr char kSelectYieldUnitSql[] =
    "SELECT yield_unit, yield_actual, status FROM crop_cycles WHERE id = $1";

// A picking that is not the last keeps the cycle's status and date and only adds to its yield.
constexpr char kAddPickingSql[] =
    "UPDATE crop_cycles SET yield_actual = $1, updated_at = $2 WHERE id = $3";

// The count covers one cycle and one day, so numbering starts again at 001 for each new day and
// each cycle.
constexpr char kCountBatchesSql[] =
    "SELECT COUNT(*) as count FROM harvest_batches WHERE crop_cycle_id = $1 AND harvest_date = $2";

constexpr char kSelectCropTypeNameSql[] = "SELECT name FROM crop_types WHERE id = $1";

constexpr char kInsertHarvestBatchSql[] =
    "INSERT INTO harvest_batches (id, crop_cycle_id, batch_number, harvest_date, quantity, unit, "
    "quality_grade, notes, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)";

constexpr char kSelectHarvestBatchSql[] = "SELECT * FROM harvest_batches WHERE id = $1";

constexpr char kCountLinkedStockSql[] =
    "SELECT COUNT(*) as count FROM inventory WHERE crop_cycle_id = $1";

// The first three characters (not bytes, so a name never splits a letter), upper-cased: "ÉCL".
std::string prefix_of(const std::string& name) {
  if (name.empty()) return "CRP";
  std::string prefix;
  int characters = 0;
  for (const unsigned char byte : name) {
    // In UTF-8 the bytes after the first of a character have the form 10xxxxxx. "É" is C3 89: C3
    // counts as a character, 89 does not.
    const bool starts_character = (byte & 0xC0) != 0x80;
    // Stopping at the start of the fourth character, not right after the third begins, keeps the
    // third one's remaining bytes. "Éclair" stops at "a", leaving "Écl" to be upper-cased.
    if (starts_character && ++characters > 3) break;
    prefix += static_cast<char>(byte);
  }
  return upper_case(prefix);
}

// Expects a statement that names its column `count`; no row, or a value that is not a whole
// number, reads as 0.
long long count_of(const ordered_json& rows) {
  const ordered_json row = api::first_or_null(rows);
  return !row.is_null() && row["count"].is_number_integer() ? row["count"].get<long long>() : 0;
}

}  // namespace

Harvest harvest_from_json(const json& harvest) {
  crop_form::check_keys(harvest, "harvest",
                        {"quantity", "unit", "quality_grade", "harvest_date", "notes"});
  const auto quantity = api::number_field(harvest, "quantity");
  if (!quantity) throw std::invalid_argument("invalid value for quantity: expected a number");
  // Zero is accepted for a batch, unlike the yield in harvest_crop_cycle, which must be greater
  // than 0.
  if (*quantity < 0) throw std::invalid_argument("Harvest quantity cannot be negative");
  const auto unit = api::nonempty_text_field(harvest, "unit");
  if (!unit) throw std::invalid_argument("invalid value for unit: expected text");
  const auto grade = api::nonempty_text_field(harvest, "quality_grade");
  // The grade is optional: a missing one skips this test and is stored as NULL. The spelling must
  // match exactly, so "Good" is refused.
  if (grade && *grade != "excellent" && *grade != "good" && *grade != "fair" && *grade != "poor") {
    throw std::invalid_argument("Invalid quality grade: " + *grade);
  }
  const auto day = api::nonempty_text_field(harvest, "harvest_date");
  if (!day) throw std::runtime_error("Harvest date is required");
  if (!crop_form::is_calendar_day(*day))
    throw std::invalid_argument("Invalid harvest date: " + *day);
  return Harvest{*quantity, *unit, grade, *day, api::nonempty_text_field(harvest, "notes")};
}

ordered_json harvest_crop_cycle(DatabaseService& service, const std::string& cycle_id,
                                const std::optional<std::string>& harvest_date,
                                std::optional<double> actual_yield,
                                const std::optional<std::string>& unit, bool last_picking) {
  if (!harvest_date || harvest_date->empty()) throw std::runtime_error("Harvest date is required");
  if (!crop_form::is_calendar_day(*harvest_date)) {
    throw std::invalid_argument("Invalid harvest date: " + *harvest_date);
  }
  // Written as "not greater than 0" so that NaN is refused as well; a test for 0 or less would let
  // it through.
  if (!actual_yield || !(*actual_yield > 0)) {
    throw std::runtime_error("Actual yield is required and must be greater than 0");
  }
  {
    // The block ends the transaction and gives back the lease before get_crop_cycle is called,
    // which is handed the service and not this connection.
    auto lease = service.getDatabase();
    // The old yield is read and the new sum written in one transaction, because the sum is only
    // right while the figure it was built on still stands. A throw before the commit leaves the
    // cycle unchanged.
    bridge::Transaction transaction(*lease);
    const ordered_json cycle =
        api::first_or_null(lease->select(kSelectYieldUnitSql, json::array({cycle_id})));
    if (cycle.is_null()) throw std::runtime_error("Crop cycle not found");
    // yield_actual is kept in the cycle's own unit so that it compares with yield_expected.
    double yield = *actual_yield;
    const std::string cycle_unit =
        cycle["yield_unit"].is_string() ? cycle["yield_unit"].get<std::string>() : "";
    // Conversion comes before the addition, so both terms are in the cycle's unit. When the
    // picking or the cycle has no unit, the number is taken as it is.
    if (unit && !unit->empty() && !cycle_unit.empty()) {
      yield = units::convert(yield, *unit, cycle_unit, "harvest in");
    }
    // Pickings add up until the cycle is closed; harvesting a closed cycle again replaces its
    // figure, as a correction.
    const ordered_json& so_far = cycle["yield_actual"];
    // With 120 stored and a picking of 30, an open cycle goes to 150, while a harvested one is set
    // to 30. A cycle with no yield yet simply takes the first picking's figure.
    if (cycle["status"] != "harvested" && so_far.is_number()) {
      yield = units::settle(so_far.get<double>() + yield);
    }
    const std::string now = DatabaseService::now_iso();
    // The two statements number their placeholders differently, so each array follows its own
    // statement. Only the last picking writes the date and the status.
    const auto result =
        last_picking
            ? lease->execute(kHarvestCropCycleSql,
                             json::array({*harvest_date, yield, "harvested", now, cycle_id}))
            : lease->execute(kAddPickingSql, json::array({yield, now, cycle_id}));
    if (result.rows_affected == 0) throw std::runtime_error("Crop cycle not found");
    logging::info("Harvest record creation skipped - schema transition in progress");
    transaction.commit();
  }
  // Read after the commit, so the caller sees the cycle as stored, with the converted and summed
  // yield.
  return get_crop_cycle(service, cycle_id);
}

std::string batch_number_in(bridge::Connection& db, const std::string& crop_name,
                            const std::string& cycle_id, const std::string& harvest_date) {
  // Nothing is reserved by counting: the same number comes back until a batch is inserted. A
  // caller that stores the batch should therefore count and insert in one transaction.
  const long long sequence =
      count_of(db.select(kCountBatchesSql, json::array({cycle_id, harvest_date}))) + 1;
  std::string digits;
  for (const char c : harvest_date) {
    // Dropping everything but digits turns "2024-06-15" into "20240615".
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  }
  char number[24];
  // Three digits are a minimum, not a limit: 7 gives "007" and 1000 gives "1000". The buffer holds
  // the longest long long with its sign and terminator.
  std::snprintf(number, sizeof number, "%03lld", sequence);
  return prefix_of(crop_name) + "-" + digits + "-" + number;
}

std::string next_batch_number(DatabaseService& service, const json& cycle,
                              const std::string& harvest_date) {
  // Read outside the try because the fallback in the catch needs the name too. A cycle without a
  // name gives the prefix "CRP".
  const std::string name = cycle.is_object() ? crop_form::text(cycle, "name").value_or("") : "";
  const std::string cycle_id = cycle.is_object() ? crop_form::text(cycle, "id").value_or("") : "";
  try {
    auto lease = service.getDatabase();
    return batch_number_in(*lease, name, cycle_id, harvest_date);
  } catch (const std::exception& error) {
    // The fallback is put together without the database, so the caller still gets a number when
    // the lease or the count fails.
    logging::error(std::string("Error generating batch number: ") + error.what());
    std::string digits;
    for (const char c : harvest_date) {
      if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    }
    return prefix_of(name) + "-" + digits + "-001";
  }
}

ordered_json lookup_crop_type_name(DatabaseService& service, const std::string& crop_type_id) {
  auto lease = service.getDatabase();
  const ordered_json row =
      api::first_or_null(lease->select(kSelectCropTypeNameSql, json::array({crop_type_id})));
  // A missing crop type and a stored null name both come back as null.
  return row.is_null() ? ordered_json(nullptr) : row["name"];
}

ordered_json insert_harvest_batch(bridge::Connection& db, const std::string& cycle_id,
                                  const std::string& batch_number, const Harvest& harvest,
                                  const std::string& now) {
  const std::string id = core::random_uuid_v4();
  // The caller supplies the time, so a batch can share its timestamp with other rows written in
  // the same step. It fills both created_at and updated_at.
  db.execute(
      kInsertHarvestBatchSql,
      json::array({id, cycle_id, batch_number, harvest.harvest_date, harvest.quantity, harvest.unit,
                   api::nullable(harvest.quality_grade), api::nullable(harvest.notes), now, now}));
  return api::first_or_null(db.select(kSelectHarvestBatchSql, json::array({id})));
}

std::string create_harvest_batch(DatabaseService& service, const std::string& cycle_id,
                                 const std::string& batch_number, const Harvest& harvest) {
  auto lease = service.getDatabase();
  // The id is made during the insert, so it is taken from the row read back.
  return insert_harvest_batch(*lease, cycle_id, batch_number, harvest,
                              DatabaseService::now_iso())["id"]
      .get<std::string>();
}

long long count_linked_stock(DatabaseService& service, const std::string& cycle_id) {
  auto lease = service.getDatabase();
  return count_of(lease->select(kCountLinkedStockSql, json::array({cycle_id})));
}

}  // namespace data
