/*
 * Lists what was applied to a farm's cycles by merging two sources: stock movements, which carry
 * their item's name, unit, lot and supplier, and form records that have no stock movement. One
 * query returns both in a single order, with the raw form text in `data` for the second kind.
 * After the snapshot is committed, get_input_log shapes each entry into a row, and for entries
 * with `data` it parses the text and lets fill_from_record supply product, quantity and unit.
 */
#include "data/reports/input_log.h"

#include <cctype>
#include <charconv>

#include "bridge/connection.h"
#include "data/database_service.h"
#include "data/reports/attribution.h"
#include "data/reports/farm_snapshot.h"
#include "data/reports/stock_uses.h"
#include "data/stored_json.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Stock uses with their item, then the input records without one; `data` only for the latter.
const std::string& log_sql() {
  // The NOT EXISTS keeps a record with stock movements out of the second half, so it is not listed
  // twice. Both halves must give the same columns in the same order, because UNION ALL matches
  // them by position. A record without stock has no movement row to order by, so its seq is 0.
  static const std::string sql =
      "WITH uses AS (" + reports::stock_uses_sql() +
      "), entries AS (SELECT uses.date, uses.stamp, uses.seq, uses.cycle_id, uses.record_id, "
      "uses.record_type, i.product_name AS product, uses.quantity, i.unit, "
      "nullif(i.batch_lot_number, '') AS lot, nullif(i.supplier, '') AS supplier, "
      "nullif(uses.notes, '') AS notes, NULL AS data FROM uses JOIN inventory "
      "i ON i.id = uses.item_id "
      "UNION ALL SELECT r.record_date, r.created_at, 0, r.crop_cycle_id, r.id, r.record_type, "
      "NULL, NULL, NULL, NULL, NULL, nullif(r.notes, ''), r.data FROM crop_records r WHERE "
      "r.farm_id = $1 "
      "AND r.record_date >= $2 AND r.record_date < $3 AND r.record_type IN ('treatments', "
      "'fertilize', 'planting') AND NOT EXISTS (SELECT 1 FROM inventory_movements m WHERE "
      "m.reference_type = 'crop_record' AND m.reference_id = r.id)) "
      "SELECT entries.*, " +
      reports::kCycleNameSql +
      " AS cycle_name, cc.area_planted AS area, cc.area_unit FROM entries JOIN crop_cycles cc "
      "ON cc.id = entries.cycle_id ORDER BY entries.date, entries.stamp, entries.seq";
  return sql;
}

// Gives null for a key that is absent, not text, or only spaces and tabs; other text is returned
// untrimmed.
ordered_json nonempty_text(const ordered_json& data, const char* key) {
  const auto found = data.find(key);
  if (found == data.end() || !found->is_string()) return nullptr;
  const std::string& text = found->get_ref<const std::string&>();
  return text.find_first_not_of(" \t") == std::string::npos ? ordered_json() : ordered_json(text);
}

struct Amount {
  ordered_json quantity;
  ordered_json unit;
};

// A rate typed as text ("2.5 L/ha"): its leading number and the rest as the unit; text that does
// not start with a number is kept whole as the unit, so the log never drops what was recorded.
Amount amount_of_text(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  double value = 0;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  // from_chars ignores the locale and stops at the first character that is not part of the number:
  // for "2.5 L/ha" value is 2.5 and rest points at " L/ha", which trims to "L/ha". A plain "40"
  // leaves an empty tail and so a null unit.
  const auto [rest, error] = std::from_chars(first, last, value);
  std::string tail(rest, last);
  const std::size_t begin = tail.find_first_not_of(" \t");
  tail = begin == std::string::npos ? ""
                                    : tail.substr(begin, tail.find_last_not_of(" \t") - begin + 1);
  // Also taken for a number out of a double's range, since from_chars reports that as an error as
  // well. The text "two bags" comes back as a null quantity with the unit "two bags".
  if (error != std::errc()) return {nullptr, text.substr(start)};
  return {value, tail.empty() ? ordered_json() : ordered_json(tail)};
}

// What a record without stock says it applied, from its form's fields.
void fill_from_record(ordered_json& row, const std::string& type, const ordered_json& data) {
  Amount amount;
  if (type == "treatments") {
    row["product"] = nonempty_text(data, "product_name");
    const auto rate = data.find("application_rate");
    if (rate != data.end() && rate->is_string()) amount = amount_of_text(rate->get<std::string>());
    if (rate != data.end() && rate->is_number()) amount.quantity = *rate;
  } else if (type == "fertilize") {
    row["product"] = nonempty_text(data, "fertilizer_type");
    const auto rate = data.find("application_rate");
    // A rate stored as anything but a number leaves both quantity and unit null, so this branch
    // gives no unit without a quantity.
    if (rate != data.end() && rate->is_number()) {
      // The form asks for the rate in the farm's measurement system at the time of the record.
      amount = {*rate, data.value("measurement_unit_system", "") == "imperial" ? "lbs/acre"
                                                                               : "kg/hectare"};
    }
  } else if (type == "planting") {
    row["product"] = nonempty_text(data, "seed_source");
    const auto seeds = data.find("seeds_planted");
    if (seeds != data.end() && seeds->is_number()) amount.quantity = *seeds;
  }
  row["quantity"] = amount.quantity;
  row["unit"] = amount.unit;
}

}  // namespace

ordered_json get_input_log(DatabaseService& service, const std::string& farm_id,
                           const std::string& from, const std::string& to) {
  reports::FarmSnapshot snapshot(service, farm_id, from, to);
  bridge::Connection& db = snapshot.db();
  const ordered_json entries = db.select(log_sql(), snapshot.range());
  snapshot.commit();

  ordered_json rows = ordered_json::array();
  for (const auto& entry : entries) {
    ordered_json row = {{"date", entry["date"]},
                        {"cycleId", entry["cycle_id"]},
                        {"cycleName", entry["cycle_name"]},
                        {"area", entry["area"]},
                        {"areaUnit", entry["area_unit"]},
                        {"recordId", entry["record_id"]},
                        {"recordType", entry["record_type"]},
                        {"product", entry["product"]},
                        {"quantity", entry["quantity"]},
                        {"unit", entry["unit"]},
                        {"lot", entry["lot"]},
                        {"supplier", entry["supplier"]},
                        {"notes", entry["notes"]}};
    if (entry["data"].is_string()) {
      // When parsing gives no object, the form counts as empty: the row stays in the log with its
      // cycle, date and notes, and has null for product, quantity and unit.
      const auto data = parse_stored_json(entry["data"].get<std::string>());
      fill_from_record(row, entry["record_type"].get<std::string>(),
                       data && data->is_object() ? *data : ordered_json::object());
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace data
