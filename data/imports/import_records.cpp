/*
 * Turns sheet rows into records by passing each one to the create function of its kind, inside one
 * outer transaction. import_records runs either a strict loop that stops at the first refused row,
 * or a tolerant loop that gives each row its own savepoint and collects the refusals. Both loops
 * go through create_one and share a TagRegister that lives for one call. What is stored hinges on
 * the outer commit at the end, which a dry run returns before reaching.
 */
#include "data/imports/import_records.h"

#include <exception>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/api_support.h"
#include "data/crops/crop_types.h"
#include "data/database_service.h"
#include "data/equipment/equipment.h"
#include "data/expenses/expenses.h"
#include "data/livestock/livestock.h"
#include "data/stock/inventory.h"
#include "data/workforce/workers.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Names match exactly, case included, so "croptypes" finds no kind.
constexpr std::pair<std::string_view, ImportKind> kKinds[] = {
    {"inventory", ImportKind::kInventory}, {"livestock", ImportKind::kLivestock},
    {"workers", ImportKind::kWorkers},     {"equipment", ImportKind::kEquipment},
    {"expenses", ImportKind::kExpenses},   {"cropTypes", ImportKind::kCropTypes},
};

// Must list each name worker_from_row reads; one left out here would be refused as unknown before
// it could be read.
constexpr std::string_view kWorkerFields[] = {"name",   "email",    "phone",   "role",
                                              "status", "joinDate", "location"};

constexpr char kTagInUseSql[] =
    "SELECT 1 FROM livestocks WHERE farm_id = $1 AND tag_number = $2 LIMIT 1";

// createWorker takes its fields as call arguments; a row carries the same names.
NewWorker worker_from_row(const json& row) {
  // Runs first because the lines below read known names only, so a misspelt column would otherwise
  // be dropped without a word.
  api::refuse_unknown_fields(row, kWorkerFields, "worker");
  return NewWorker{.name = api::string_arg(row, "name"),
                   .email = api::optional_string_arg(row, "email"),
                   .phone = api::optional_string_arg(row, "phone"),
                   .role = api::string_arg(row, "role"),
                   .status = api::optional_string_arg(row, "status").value_or("active"),
                   .join_date = api::string_arg(row, "joinDate"),
                   .location = api::optional_string_arg(row, "location")};
}

// Tags must tell animals apart, so an import refuses one the farm or the file already uses.
class TagRegister {
 public:
  TagRegister(bridge::Connection& connection, std::string farm_id)
      : connection_(connection), farm_id_(std::move(farm_id)) {}

  // An animal without a tag passes unchecked, so many untagged rows can share one import.
  void claim(const json& animal) {
    const auto tag = api::nonempty_text_field(animal, "tag_number");
    if (!tag) return;
    // The set answers for tags claimed earlier in this call, and the query runs only when it has
    // no match.
    if (seen_.contains(*tag) ||
        !connection_.select(kTagInUseSql, json::array({farm_id_, *tag})).empty()) {
      throw std::invalid_argument("Tag " + *tag + " is already in use");
    }
    seen_.insert(*tag);
  }

 private:
  bridge::Connection& connection_;
  std::string farm_id_;
  std::set<std::string> seen_;
};

void create_one(DatabaseService& service, const std::string& farm_id, ImportKind kind,
                const json& row, TagRegister& tags) {
  if (!row.is_object()) throw std::invalid_argument("invalid row: expected an object");
  switch (kind) {
    case ImportKind::kInventory:
      create_inventory_item(service, farm_id, new_inventory_item_from_json(row));
      return;
    case ImportKind::kLivestock:
      // The claim has to come before the create: afterwards the query would find the row just
      // inserted and refuse its own tag.
      tags.claim(row);
      create_livestock(service, farm_id, row);
      return;
    case ImportKind::kWorkers:
      create_worker(service, farm_id, worker_from_row(row));
      return;
    case ImportKind::kEquipment:
      create_equipment(service, farm_id, row);
      return;
    case ImportKind::kExpenses:
      create_expense(service, farm_id, row);
      return;
    case ImportKind::kCropTypes:
      create_crop_type(service, farm_id, row);
      return;
  }
}

// A column the create leaves to the table's own NOT NULL rule reads as a missing value, not as
// the database's words.
std::string row_message(std::size_t row, const std::exception& error) {
  std::string message = error.what();
  constexpr std::string_view kNotNull = "NOT NULL constraint failed: ";
  // For example, "NOT NULL constraint failed: equipment.name" on row 3 leaves "equipment.name"
  // after the prefix, loses the table up to the dot and becomes "Row 3: name is required".
  // Messages without the prefix keep their text.
  if (const auto at = message.find(kNotNull); at != std::string::npos) {
    const std::string column = message.substr(at + kNotNull.size());
    const auto dot = column.find('.');
    message = (dot == std::string::npos ? column : column.substr(dot + 1)) + " is required";
  }
  return "Row " + std::to_string(row) + ": " + message;
}

}  // namespace

std::optional<ImportKind> import_kind(std::string_view name) {
  for (const auto& [text, kind] : kKinds) {
    if (text == name) return kind;
  }
  return std::nullopt;
}

ordered_json import_records(DatabaseService& service, const std::string& farm_id, ImportKind kind,
                            const json& rows, bool dry_run, bool skip_invalid) {
  if (!rows.is_array()) throw std::invalid_argument("invalid rows: expected an array");
  // Held for the whole import while creates such as create_livestock take a lease of their own, so
  // those nested leases must reach this same connection for their writes to belong to the
  // transaction.
  auto lease = service.getDatabase();
  bridge::Transaction transaction(*lease);
  TagRegister tags(*lease, farm_id);

  if (!dry_run && !skip_invalid) {
    std::size_t number = 0;
    for (const json& row : rows) {
      // Counted before the attempt, so the first row is 1 and a refused row reports its own
      // number.
      ++number;
      try {
        create_one(service, farm_id, kind, row, tags);
      } catch (const std::exception& error) {
        // Leaves before the commit, so the rows already created go with the transaction. Database
        // errors derived from std::exception are reworded in the same way as failed checks.
        throw std::invalid_argument(row_message(number, error));
      }
    }
    transaction.commit();
    return ordered_json{{"created", rows.size()}};
  }

  // Each row in its own savepoint, so a refused row leaves nothing behind while the good ones
  // stay until the end and later rows are checked against them (a tag used twice in the file);
  // the dry run then drops them all, the import of the good rows keeps them.
  ordered_json errors = ordered_json::array();
  std::size_t number = 0;
  std::size_t valid = 0;
  for (const json& row : rows) {
    ++number;
    try {
      // Declared inside the try so that a throwing create unwinds the savepoint before the handler
      // runs and the next row starts.
      bridge::Transaction row_savepoint(*lease);
      create_one(service, farm_id, kind, row, tags);
      row_savepoint.commit();
      ++valid;
    } catch (const std::exception& error) {
      errors.push_back(ordered_json{{"row", number}, {"message", row_message(number, error)}});
    }
  }
  // With five rows of which two are refused, a dry run answers created 0, valid 3 and two errors;
  // the real import commits and answers created 3 with the same two errors.
  if (dry_run) {
    return ordered_json{{"created", 0}, {"valid", valid}, {"errors", std::move(errors)}};
  }
  transaction.commit();
  return ordered_json{{"created", valid}, {"errors", std::move(errors)}};
}

}  // namespace data
