// Spreadsheet import: many records of one kind written through the same create operation a
// dialog uses, so every row meets the checks and words of a single create, in one transaction.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

enum class ImportKind { kInventory, kLivestock, kWorkers, kEquipment, kExpenses, kCropTypes };

// "inventory", "livestock", "workers", "equipment", "expenses", "cropTypes"; nullopt otherwise.
std::optional<ImportKind> import_kind(std::string_view name);

// Creates one record per element of `rows` (each as that kind's create operation takes it:
// createInventoryItem's item, createLivestock's animal, createWorker's arguments without farmId,
// createEquipment's equipment, createExpense's expense, createCropType's form), all in one
// transaction. Animals whose tag is already used on the farm, or earlier in `rows`, are refused.
//
// Without `dry_run`: returns {"created": n}; the first bad row throws std::invalid_argument
// "Row <n>: <the create's message>" (rows counted from 1) and nothing is stored.
// With `dry_run`: checks every row the same way, stores nothing and returns
// {"created": 0, "valid": n, "errors": [{"row": n, "message": "..."}]}.
// With `skip_invalid` (and no `dry_run`): stores every good row in one transaction, leaves the
// refused ones out and returns {"created": n, "errors": [...]} as the dry run words them.
nlohmann::ordered_json import_records(DatabaseService& service, const std::string& farm_id,
                                      ImportKind kind, const nlohmann::json& rows, bool dry_run,
                                      bool skip_invalid = false);

}  // namespace data
