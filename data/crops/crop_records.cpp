/*
 * Checks, stores and reads back the diary entries of a crop cycle. The constant tables at the top
 * decide which fields a record type accepts, which numbers are bounded and which types may draw
 * stock. Creating a record does its argument checks before it takes a database connection, then
 * writes the record, its stock movements and any expense in one transaction and reads the row back
 * before committing. Stored rows, whether just written or listed, go through the same parsing
 * step, so callers see one shape.
 */
#include "data/crops/crop_records.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "core/log.h"
#include "core/random.h"
#include "data/api_support.h"
#include "data/crops/crop_form.h"
#include "data/crops/stock_usage.h"
#include "data/database_service.h"
#include "data/expenses/expenses.h"
#include "data/stored_json.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr char kSelectRecordSettingsSql[] =
    "SELECT measurement_unit, currency FROM farm_settings WHERE farm_id = $1";

// Both names are read for cycle_label, and farm_id decides which farm the record, the stock and
// the expense belong to.
constexpr char kSelectCycleFarmSql[] =
    "SELECT farm_id, cycle_name, name FROM crop_cycles WHERE id = $1";

constexpr char kInsertCropRecordSql[] =
    "INSERT INTO crop_records (id, crop_cycle_id, farm_id, record_type, record_date, data, notes, "
    "created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)";

// The text is joined once, on first use, and the returned reference stays valid for the rest of
// the program.
const std::string& select_crop_record_sql() {
  static const std::string sql =
      "SELECT *, " + crop_record_stock_used_sql() + " FROM crop_records WHERE id = $1";
  return sql;
}

const std::string& list_crop_records_sql() {
  static const std::string sql = "SELECT *, " + crop_record_stock_used_sql() +
                                 " FROM crop_records WHERE crop_cycle_id = $1 ORDER BY "
                                 "record_date DESC, created_at DESC";
  return sql;
}

enum class Kind { kNumber, kText };

struct FormField {
  std::string_view key;
  Kind kind;  // selects store their option value as text
};

// `fields` is a view of a list and does not own it. The entries of the static table below keep
// their lists alive for the whole program; a list assigned at run time would be gone after the
// statement.
struct RecordForm {
  std::string_view type;
  std::initializer_list<FormField> fields;
};

constexpr Kind N = Kind::kNumber;
constexpr Kind T = Kind::kText;

// The keys each record type's form may store; the interface's form table holds labels and limits.
const std::array<RecordForm, 13> kRecordForms{{
    {"weather",
     {{"temperature_high", N},
      {"temperature_low", N},
      {"humidity", N},
      {"rainfall", N},
      {"wind_speed", N},
      {"conditions", T}}},
    {"growth",
     {{"plant_height", N},
      {"canopy_width", N},
      {"leaf_count", N},
      {"growth_stage", T},
      {"health_rating", T}}},
    {"pest_scout",
     {{"pest_type", T},
      {"severity", T},
      {"location", T},
      {"affected_plants", N},
      {"beneficial_insects", T}}},
    {"treatments",
     {{"treatment_type", T},
      {"product_name", T},
      {"application_rate", T},
      {"application_method", T},
      {"weather_conditions", T}}},
    {"irrigation",
     {{"irrigation_method", T},
      {"duration_minutes", N},
      {"water_amount", N},
      {"soil_moisture_before", N},
      {"soil_moisture_after", N}}},
    {"maintenance",
     {{"activity_type", T},
      {"equipment_used", T},
      {"labor_hours", N},
      {"crew_size", N},
      {"completion_percentage", N}}},
    {"costs",
     {{"cost_type", T}, {"amount", N}, {"description", T}, {"vendor", T}, {"receipt_number", T}}},
    {"notes", {{"observation_type", T}, {"priority", T}}},
    {"germination",
     {{"emergence_percentage", N},
      {"days_to_emergence", N},
      {"seedling_vigor", T},
      {"uniformity", T}}},
    {"fertilize",
     {{"fertilizer_type", T},
      {"npk_ratio", T},
      {"application_rate", N},
      {"application_method", T}}},
    {"measure",
     {{"measurement_type", T},
      {"measurement_value", N},
      {"measurement_unit", T},
      {"sample_size", N}}},
    {"quality",
     {{"quality_grade", T},
      {"size_category", T},
      {"color_rating", T},
      {"firmness", T},
      {"defects_percentage", N}}},
    {"planting",
     {{"planting_method", T},
      {"seed_source", T},
      {"seeds_planted", N},
      {"row_spacing", N},
      {"plant_spacing", N}}},
}};

// The field work that takes inputs out of stock, and how its movements name it.
struct StockDrawingType {
  std::string_view type;
  std::string_view purpose;
};
// A record type not listed here is refused when it comes with usages. The refusal in
// create_crop_record names these four in its own words, so the two must change together.
constexpr StockDrawingType kStockDrawingTypes[] = {
    {"fertilize", "Fertilization"},
    {"treatments", "Treatments"},
    {"irrigation", "Irrigation"},
    {"planting", "Planting"},
};

// The number fields the form bounds: without a step a field takes whole numbers only. The labels
// and wording are the form's own, so a refusal reads the same from either side.
struct NumberLimit {
  std::string_view key;
  std::string_view label;
  // True adds the 0 to 100 range; the whole number rule holds either way.
  bool percent;
};

// Limits go by key alone, whatever the record type, so a new form that reuses one of these keys
// takes on its limit. Number fields not listed, such as rainfall or amount, are not bounded here.
// The array size is spelled out and must grow with a new row.
constexpr std::array<NumberLimit, 13> kNumberLimits{{
    {"humidity", "Humidity (%)", true},
    {"leaf_count", "Leaf Count", false},
    {"affected_plants", "Number of Affected Plants", false},
    {"duration_minutes", "Duration (minutes)", false},
    {"soil_moisture_before", "Soil Moisture Before (%)", true},
    {"soil_moisture_after", "Soil Moisture After (%)", true},
    {"crew_size", "Crew Size", false},
    {"completion_percentage", "Completion %", true},
    {"emergence_percentage", "Emergence Percentage", true},
    {"days_to_emergence", "Days to Emergence", false},
    {"sample_size", "Sample Size (plants measured)", false},
    {"defects_percentage", "Defects (%)", true},
    {"seeds_planted", "Seeds/Plants Planted", false},
}};

void check_limits(std::string_view key, double value) {
  const auto limit = std::find_if(kNumberLimits.begin(), kNumberLimits.end(),
                                  [&](const NumberLimit& known) { return known.key == key; });
  if (limit == kNumberLimits.end()) return;
  const std::string label(limit->label);
  // A humidity of 120 is refused here. 45.5 is within the range and passes, but the whole number
  // test below then refuses it.
  if (limit->percent && (value < 0 || value > 100)) {
    throw std::invalid_argument(label + " must be between 0 and 100");
  }
  if (value != std::trunc(value)) throw std::invalid_argument(label + " must be a whole number");
}

// Returns a reference into the static table, so it can be held for as long as needed. An unknown
// type throws.
const RecordForm& form_of(const std::string& record_type) {
  const auto form =
      std::find_if(kRecordForms.begin(), kRecordForms.end(),
                   [&](const RecordForm& known) { return known.type == record_type; });
  if (form == kRecordForms.end())
    throw std::invalid_argument("Unknown record type: " + record_type);
  return *form;
}

// Gives the fallback for null, non-text and empty values. The column must be in the row: indexing
// a const object with a missing key is undefined, so each query has to select what is asked for
// here.
std::string text_or(const ordered_json& row, const char* column, const char* fallback) {
  const ordered_json& value = row[column];
  return value.is_string() && !value.get_ref<const std::string&>().empty()
             ? value.get<std::string>()
             : std::string(fallback);
}

ordered_json settings_of(bridge::Connection& db, const std::string& farm_id) {
  const ordered_json row =
      api::first_or_null(db.select(kSelectRecordSettingsSql, json::array({farm_id})));
  // With no settings row both defaults apply. With a row, each column falls back separately, so a
  // farm with only a currency set keeps it and gets "metric".
  if (row.is_null()) return {{"measurement_unit", "metric"}, {"currency", "GHS"}};
  return {{"measurement_unit", text_or(row, "measurement_unit", "metric")},
          {"currency", text_or(row, "currency", "GHS")}};
}

// The form's values in their given order, each checked against the type's fields.
ordered_json form_values(const RecordForm& form, const ordered_json& data) {
  ordered_json values;
  // Data may arrive as JSON text or as an object already parsed. Both end up in an ordered_json,
  // which keeps the keys in the order given.
  if (data.is_string()) {
    auto parsed = parse_stored_json(data.get<std::string>());
    if (!parsed) throw std::invalid_argument("invalid data: not JSON");
    values = std::move(*parsed);
  } else {
    values = data;
  }
  // Null, whether passed directly or as the text "null", counts as a form with nothing filled in.
  if (values.is_null()) values = ordered_json::object();
  if (!values.is_object()) throw std::invalid_argument("invalid data: expected an object");
  for (const auto& [key, value] : values.items()) {
    const auto field = std::find_if(form.fields.begin(), form.fields.end(),
                                    [&](const FormField& known) { return known.key == key; });
    if (field == form.fields.end()) {
      throw std::invalid_argument("unknown field " + key + " for " + std::string(form.type) +
                                  " records");
    }
    // Unlike crop_form::number, this takes no numeric text: "12" in a number field is refused. A
    // null value fits neither kind, so a blank field has to be left out of the form.
    const bool fits = field->kind == Kind::kNumber
                          ? value.is_number() && std::isfinite(value.get<double>())
                          : value.is_string();
    if (!fits) {
      throw std::invalid_argument("invalid value for " + key + ": expected " +
                                  (field->kind == Kind::kNumber ? "a number" : "text"));
    }
    if (field->kind == Kind::kNumber) check_limits(key, value.get<double>());
  }
  return values;
}

ordered_json parsed_record(ordered_json row) {
  ordered_json& data = row["data"];
  const std::string text = data.is_string() ? data.get<std::string>() : std::string();
  // Null or empty stored text reads as {}. Anything else has to parse to an object, or the row is
  // refused with its id in the message.
  std::optional<ordered_json> parsed =
      text.empty() ? ordered_json::object() : parse_stored_json(text);
  if (!parsed || !parsed->is_object()) {
    throw std::runtime_error("Crop record " + text_or(row, "id", "") + " has unreadable data");
  }
  data = std::move(*parsed);
  // Only queries that select the stock term have this column. Unreadable text here becomes an
  // empty list, whereas unreadable `data` throws.
  if (auto used = row.find("stock_used"); used != row.end() && used->is_string()) {
    std::optional<ordered_json> list = parse_stored_json(used->get<std::string>());
    *used = list && list->is_array() ? std::move(*list) : ordered_json::array();
  }
  return row;
}

// Tries cycle_name, then name, then the words "crop cycle". The result goes into stock movement
// reasons and default expense descriptions.
std::string cycle_label(const ordered_json& cycle) {
  const std::string name = text_or(cycle, "cycle_name", "");
  return name.empty() ? text_or(cycle, "name", "crop cycle") : name;
}

// A cost record's figures as the expense that carries it into the farm's books, linked to its
// cycle. The cost types map onto the expense categories where one fits.
json cost_expense(const ordered_json& values, const std::string& cycle_id, const std::string& cycle,
                  const std::string& record_date) {
  // A cost type that is absent or not in this table is booked under "Other".
  static const std::pair<std::string_view, std::string_view> kCategories[] = {
      {"labor", "Labor"}, {"materials", "Materials"}, {"equipment", "Tools & Equipment"},
      {"fuel", "Fuel"},   {"utilities", "Utilities"}, {"other", "Other"}};
  // The form's checks have made every present field here text.
  const auto field = [&](const char* key) { return values.value(key, std::string()); };
  const std::string cost_type = field("cost_type");
  std::string category = "Other";
  for (const auto& [type, name] : kCategories) {
    if (type == cost_type) category = name;
  }
  std::string description = crop_form::trim(field("description"));
  // A blank description is made from the category and the cycle: cost type "fuel" on a cycle
  // labelled "North Plot" gives "Fuel for North Plot".
  if (description.empty()) description = category + " for " + cycle;
  const std::string receipt = crop_form::trim(field("receipt_number"));
  // `amount` is read without a check, so the caller must make sure it is present. The receipt
  // number survives only as a tag: " 118 " gives receipt true and tags "receipt 118", while a
  // blank one gives false and empty tags.
  return {{"description", description},
          {"category", category},
          {"amount", values["amount"]},
          {"date", record_date},
          {"vendor", field("vendor")},
          {"receipt", !receipt.empty()},
          {"tags", receipt.empty() ? std::string() : "receipt " + receipt},
          {"crop_cycle_id", cycle_id}};
}

}  // namespace

// The subquery refers to crop_records.id of the query around it, so that query must select from
// crop_records without an alias. Movements are tied to the record by the reference type
// 'crop_record', the same text create_crop_record writes. Stock leaves as a negative change, so
// the sign is turned: a movement of -3 is listed as 3. The inner join drops movements whose
// inventory row is gone, and a record without movements gets "[]".
const std::string& crop_record_stock_used_sql() {
  static const std::string sql =
      "(SELECT json_group_array(json_object('item_id', m.inventory_id, 'product_name', "
      "i.product_name, 'quantity', -m.quantity_change, 'unit', i.unit, 'total_cost', "
      "m.total_cost)) FROM inventory_movements m JOIN inventory i ON i.id = m.inventory_id "
      "WHERE m.reference_type = 'crop_record' AND m.reference_id = crop_records.id) AS stock_used";
  return sql;
}

ordered_json load_record_settings(DatabaseService& service,
                                  const std::optional<std::string>& farm_id) {
  if (!farm_id || farm_id->empty()) return {{"measurement_unit", "metric"}, {"currency", "GHS"}};
  // A failed read gives the defaults here. create_crop_record calls settings_of directly instead,
  // so there the same failure stops the save rather than stamping the record with a currency that
  // may be wrong.
  try {
    auto lease = service.getDatabase();
    return settings_of(*lease, *farm_id);
  } catch (const std::exception& error) {
    logging::error(std::string("Error loading farm settings: ") + error.what());
    return {{"measurement_unit", "metric"}, {"currency", "GHS"}};
  }
}

ordered_json create_crop_record(DatabaseService& service, const json& cycle,
                                const std::string& record_type,
                                const std::optional<std::string>& record_date,
                                const ordered_json& data, const std::optional<std::string>& notes,
                                const json& usages) {
  // Only the id is taken from the caller's cycle; its farm and names are read again from the
  // database below.
  auto cycle_id = cycle.is_object() ? crop_form::text(cycle, "id") : std::nullopt;
  if (!cycle_id) throw std::invalid_argument("invalid argument cycle: expected a record");
  const RecordForm& form = form_of(record_type);
  if (!record_date || record_date->empty()) throw std::runtime_error("Record date is required");
  if (!crop_form::is_calendar_day(*record_date)) {
    throw std::invalid_argument("Invalid record date: " + *record_date);
  }
  ordered_json values = form_values(form, data);
  const std::vector<StockUsage> entries = stock_usages_from_json(usages);
  const auto drawing =
      std::find_if(std::begin(kStockDrawingTypes), std::end(kStockDrawingTypes),
                   [&](const StockDrawingType& known) { return known.type == record_type; });
  // Past this check, usages imply that `drawing` points at a table entry, which the dereference
  // further down relies on.
  if (!entries.empty() && drawing == std::end(kStockDrawingTypes)) {
    throw std::invalid_argument(
        "Only fertilizer, treatment, irrigation and planting records can use stock");
  }
  // Notes that are blank after trimming are stored as NULL.
  const std::optional<std::string> stored_notes = notes && !crop_form::trim(*notes).empty()
                                                      ? std::optional(crop_form::trim(*notes))
                                                      : std::nullopt;

  auto lease = service.getDatabase();
  bridge::Connection& db = *lease;
  const ordered_json stored_cycle =
      api::first_or_null(db.select(kSelectCycleFarmSql, json::array({*cycle_id})));
  if (stored_cycle.is_null()) throw std::runtime_error("Crop cycle not found");
  const std::string farm_id = stored_cycle["farm_id"].get<std::string>();
  const ordered_json settings = settings_of(db, farm_id);
  // These two are added after form_values because they are not form fields and would be refused
  // there. Coming last, they follow the user's own keys. The "_system" ending keeps the first
  // apart from the measure form's own measurement_unit.
  values["measurement_unit_system"] = settings["measurement_unit"];
  values["currency"] = settings["currency"];

  const std::string id = core::random_uuid_v4();
  // One timestamp serves the record, its stock movements and its expense.
  const std::string now = DatabaseService::now_iso();
  // Everything from here to commit() stands or falls together. A refused deduction or expense
  // throws past the commit, so the record inserted before it is not kept either.
  bridge::Transaction transaction(db);
  db.execute(kInsertCropRecordSql,
             json::array({id, *cycle_id, farm_id, record_type, *record_date, values.dump(),
                          api::nullable(stored_notes), now, now}));
  if (!entries.empty()) {
    // The record's id links each movement to it, which is how stock_used finds them later. The
    // reason reads like "Irrigation: North Plot".
    const UsageReference reference{
        "crop_record", id, std::string(drawing->purpose) + ": " + cycle_label(stored_cycle)};
    for (const StockUsage& usage : entries) deduct_stock_usage(db, farm_id, usage, reference, now);
  }
  // A costs record without an amount stays a diary entry only. The test is for presence, so an
  // amount of 0 is still booked.
  if (record_type == "costs" && values.contains("amount")) {
    insert_expense(db, farm_id, service.generate_id(),
                   cost_expense(values, *cycle_id, cycle_label(stored_cycle), *record_date), now);
  }
  // Read after the deductions, on the same connection, so stock_used already lists what this
  // record drew. A row that cannot be parsed throws before the commit.
  ordered_json stored =
      parsed_record(api::first_or_null(db.select(select_crop_record_sql(), json::array({id}))));
  transaction.commit();
  return stored;
}

ordered_json list_crop_records(DatabaseService& service, const std::string& cycle_id) {
  auto lease = service.getDatabase();
  ordered_json rows = lease->select(list_crop_records_sql(), json::array({cycle_id}));
  // Each row is moved through the parser and put back in its place. One record with unreadable
  // data makes the whole call throw.
  for (ordered_json& row : rows) row = parsed_record(std::move(row));
  return rows;
}

// Opens the file's own parser to code that selects crop_records rows itself. Such a row needs its
// `data` column, and its `id` for the error message.
ordered_json parse_crop_record(ordered_json row) { return parsed_record(std::move(row)); }

}  // namespace data
