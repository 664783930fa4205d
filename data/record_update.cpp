#include "data/record_update.h"

#include <stdexcept>

#include "data/api_support.h"
#include "data/database_service.h"

namespace data {

using nlohmann::json;

std::string farm_of_record(bridge::Connection& connection, std::string_view table,
                           const std::string& id, std::string_view not_found) {
  // `table` comes from the callers' constants, never from input.
  const auto row = api::first_or_null(connection.select(
      "SELECT farm_id FROM " + std::string(table) + " WHERE id = $1", json::array({id})));
  if (row.is_null()) throw std::runtime_error(std::string(not_found));
  return row["farm_id"].is_string() ? row["farm_id"].get<std::string>() : std::string();
}

void update_record(bridge::Connection& connection, const RecordTable& table, const std::string& id,
                   const json& changes, const std::string& now) {
  if (!changes.is_object()) throw std::invalid_argument("invalid changes: expected an object");
  json written = json::object();
  for (const auto& [field, value] : changes.items()) {
    // The row keeps its own stamps; the form may send the whole row back.
    if (field == "updated_at") continue;
    written[field] = value;
  }
  checks::check_record(written, table.rules);

  const std::string farm_id = farm_of_record(connection, table.table, id, table.not_found);
  if (auto farm = written.find("farm_id"); farm != written.end()) {
    if (*farm != farm_id) throw std::invalid_argument("A record cannot move to another farm");
    written.erase(farm);
  }
  DatabaseService::update_partial(connection, table.table, table.columns, id, written, now);
}

void delete_record(bridge::Connection& connection, std::string_view table, const std::string& id,
                   std::string_view not_found) {
  const auto result =
      connection.execute("DELETE FROM " + std::string(table) + " WHERE id = $1", json::array({id}));
  if (result.rows_affected == 0) throw std::runtime_error(std::string(not_found));
}

}  // namespace data
