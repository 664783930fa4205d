/*
 * Stores processing runs in the processing table, changes their status and lists a farm's runs.
 * Each function leases the database from the service and binds its values by position, so the
 * order of a value array must match the placeholders of its SQL. Creation goes in a fixed order:
 * check the fields, build the values, confirm the crop cycle belongs to the farm, insert, then
 * read the row back on the same lease. A status change instead assembles its UPDATE from the parts
 * that apply.
 */
#include "data/stock/processing.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "bridge/connection.h"
#include "data/api_support.h"
#include "data/checks.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The fields a caller may send for a run. The id, farm_id, status, waste_quantity and both
// timestamps are left out because the insert supplies them itself; a new column that callers may
// set has to be added here, to kInsertRunSql and to the value array.
constexpr std::array<std::string_view, 14> kRunFields = {"crop_cycle_id",
                                                         "quantity",
                                                         "processing_type",
                                                         "processing_method",
                                                         "output_unit",
                                                         "processing_start_date",
                                                         "processing_location",
                                                         "expected_output_quantity",
                                                         "estimated_completion_date",
                                                         "processor_name",
                                                         "processing_cost",
                                                         "currency",
                                                         "quality_requirements",
                                                         "notes"};

// $1 is the id, $2 to $16 are the fifteen values built from the run, and $17 and $18 are the two
// timestamps. Status and waste are literals, which is why notes, the nineteenth thing a reader
// might expect later, is already $16.
constexpr char kInsertRunSql[] =
    "INSERT INTO processing (id, crop_cycle_id, farm_id, quantity, processing_type, "
    "processing_method, expected_output_quantity, output_unit, processing_start_date, "
    "estimated_completion_date, processing_location, processor_name, processing_cost, currency, "
    "quality_requirements, status, waste_quantity, notes, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, 'in_progress', 0, "
    "$16, $17, $18)";

constexpr std::string_view kStatuses[] = {"in_progress", "completed", "failed", "cancelled"};
constexpr checks::Rule kRules[] = {
    {"quantity", checks::Kind::kNonNegative},
    {"expected_output_quantity", checks::Kind::kNonNegative},
    {"processing_cost", checks::Kind::kNonNegative},
    {"processing_start_date", checks::Kind::kDate},
    {"estimated_completion_date", checks::Kind::kDate},
};

constexpr char kSelectCycleFarmSql[] = "SELECT farm_id FROM crop_cycles WHERE id = $1";

constexpr char kSelectRunSql[] = "SELECT * FROM processing WHERE id = $1";

constexpr char kSelectRunsByFarmSql[] =
    "SELECT * FROM processing WHERE farm_id = $1 ORDER BY created_at DESC";

}  // namespace

ordered_json create_processing_record(DatabaseService& service, const std::string& farm_id,
                                      const json& run) {
  if (!run.is_object()) throw std::invalid_argument("invalid run: expected an object");
  api::refuse_unknown_fields(run, kRunFields, "processing run");
  // The test is on presence and not on the value, so a quantity of 0 passes.
  const auto quantity = api::number_field(run, "quantity");
  if (!quantity) throw std::invalid_argument("invalid value for quantity: expected a number");

  // Listed in the order of $2 to $16 in kInsertRunSql: crop_cycle_id is $2, farm_id $3 and notes
  // $16. The id is put in front later, so an entry's index here is its placeholder number minus
  // two.
  json values =
      json::array({api::nullable(api::text_field(run, "crop_cycle_id")), farm_id, *quantity,
                   api::nullable(api::text_field(run, "processing_type")),
                   api::nullable(api::text_field(run, "processing_method")),
                   api::nullable(api::number_field(run, "expected_output_quantity")),
                   api::nullable(api::text_field(run, "output_unit")),
                   api::nullable(api::text_field(run, "processing_start_date")),
                   api::nullable(api::nonempty_text_field(run, "estimated_completion_date")),
                   api::nullable(api::text_field(run, "processing_location")),
                   api::nullable(api::nonempty_text_field(run, "processor_name")),
                   api::number_field(run, "processing_cost").value_or(0.0),
                   api::nonempty_text_field(run, "currency").value_or("USD"),
                   api::nonempty_text_field(run, "quality_requirements").value_or("standard"),
                   api::nullable(api::nonempty_text_field(run, "notes"))});

  // Leased only after the values are built, so a badly typed field throws before a connection is
  // held.
  auto lease = service.getDatabase();
  // Without a cycle id this check is skipped and the insert leaves the decision to the table.
  if (const auto cycle = api::nonempty_text_field(run, "crop_cycle_id")) {
    const auto row = api::first_or_null(lease->select(kSelectCycleFarmSql, json::array({*cycle})));
    // The null test must come first, since an unknown cycle has no row to index. A cycle of
    // another farm gives the same message as one that does not exist.
    if (row.is_null() || row["farm_id"] != farm_id)
      throw std::runtime_error("Crop cycle not found");
  }
  const std::string id = service.generate_id();
  const std::string now = DatabaseService::now_iso();
  // Shifts the fifteen values to $2 and onward. The same instant is then appended twice, so
  // created_at equals updated_at on a new run.
  values.insert(values.begin(), json(id));
  values.push_back(now);
  values.push_back(now);
  lease->execute(kInsertRunSql, values);
  return api::first_or_null(lease->select(kSelectRunSql, json::array({id})));
}

// Builds the SET list as it goes. Each value is pushed before its placeholder is written, because
// the placeholder number is the array's size after the push. For "completed" with an output, the
// output is $3, the completion date $4 and the id $5; for "failed" without one, the id is $3.
void update_processing_status(DatabaseService& service, const std::string& processing_id,
                              const std::string& status,
                              std::optional<double> actual_output_quantity) {
  checks::check_value({"status", checks::Kind::kText, kStatuses}, status);
  if (actual_output_quantity) {
    checks::check_value({"actual_output_quantity", checks::Kind::kNonNegative},
                        *actual_output_quantity);
  }
  const std::string now = DatabaseService::now_iso();
  std::string sql = "UPDATE processing SET status = $1, updated_at = $2";
  json values = json::array({status, now});
  if (actual_output_quantity) {
    values.push_back(*actual_output_quantity);
    sql += ", actual_output_quantity = $" + std::to_string(values.size());
  }
  // Other statuses do not touch actual_completion_date.
  if (status == "completed") {
    values.push_back(now);
    sql += ", actual_completion_date = $" + std::to_string(values.size());
  }
  values.push_back(processing_id);
  sql += " WHERE id = $" + std::to_string(values.size());
  auto lease = service.getDatabase();
  // The WHERE clause matches on the id alone, so zero affected rows means there is no such run.
  if (lease->execute(sql, values).rows_affected == 0) {
    throw std::runtime_error("Processing record not found");
  }
}

ordered_json get_processing_by_farm(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  return lease->select(kSelectRunsByFarmSql, json::array({farm_id}));
}

}  // namespace data
