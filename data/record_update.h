// Checked partial update and delete of one record of a farm table: the shared path of the
// update*/delete* operations, so each refuses what its create refuses, says "<Thing> not found"
// for a record that is gone and never moves a record to another farm.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/connection.h"
#include "data/checks.h"

namespace data {

struct RecordTable {
  std::string_view table;
  const std::vector<std::string_view>& columns;  // every column; others are refused
  std::span<const checks::Rule> rules;           // the value checks of the create
  std::string_view not_found;                    // "Worker not found"
};

// The row's farm_id; throws std::runtime_error(`not_found`) when no row has `id`.
std::string farm_of_record(bridge::Connection& connection, std::string_view table,
                           const std::string& id, std::string_view not_found);

// Checks `changes` (unknown column, each rule, a farm_id other than the row's own), refuses a
// missing row, then writes the changes with updated_at = now. Nothing is written on a refusal.
void update_record(bridge::Connection& connection, const RecordTable& table, const std::string& id,
                   const nlohmann::json& changes, const std::string& now);

// Deletes the row; throws std::runtime_error(`not_found`) when there is none.
void delete_record(bridge::Connection& connection, std::string_view table, const std::string& id,
                   std::string_view not_found);

}  // namespace data
