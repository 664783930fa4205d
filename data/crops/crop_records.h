// Crop records: the dated field diary of a crop cycle. Each record's `data` is a JSON object of
// its type's form fields, in the order the user first gave them, followed by the measurement
// system and currency that were in force, so its numbers can be read later.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// {measurement_unit, currency} of the farm's settings; "metric" / "GHS" for no farm, a missing
// row or an empty value, and also when the read fails (logged).
nlohmann::ordered_json load_record_settings(DatabaseService& service,
                                            const std::optional<std::string>& farm_id);

// Stores one record of `record_type` (one of the thirteen with a form) for the cycle `cycle.id`,
// with the cycle's stored farm. `data` is the form's object or its JSON text, stored with its
// keys in the order given; its keys must be the type's fields, numbers as numbers and
// the rest as text. Fertilize, treatments, irrigation and planting records may take `usages`
// ({itemId, quantityUsed, notes}) out of stock; a costs record with an amount is also booked as
// an expense linked to the cycle. Record, movements and expense are one transaction. Throws
// "Record date is required", "Crop cycle not found", the stock refusals and
// std::invalid_argument for an unknown type or field. Returns the stored record, data parsed.
nlohmann::ordered_json create_crop_record(DatabaseService& service, const nlohmann::json& cycle,
                                          const std::string& record_type,
                                          const std::optional<std::string>& record_date,
                                          const nlohmann::ordered_json& data,
                                          const std::optional<std::string>& notes,
                                          const nlohmann::json& usages = nullptr);

// Newest record date first, then newest entry; `data` parsed in its stored key order (empty
// text as {}). Throws when a stored `data` is not a JSON object rather than hiding the records.
nlohmann::ordered_json list_crop_records(DatabaseService& service, const std::string& cycle_id);

// The select-list term that gives a crop_records row its `stock_used`: the stock its record drew,
// as JSON text of [{item_id, product_name, quantity, unit, total_cost}].
const std::string& crop_record_stock_used_sql();

// One stored row as list_crop_records gives it: `data` parsed, `stock_used` parsed when
// selected, or the same refusal.
nlohmann::ordered_json parse_crop_record(nlohmann::ordered_json row);

}  // namespace data
