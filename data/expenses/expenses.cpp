/*
 * Keeps the expenses table: lists a farm's rows and creates, updates and deletes single ones.
 * Creation is split in two, so that insert_expense can also run on a connection its caller already
 * holds, while create_expense supplies the lease, the id and the instant. Links to a crop cycle or
 * to livestock go through settle_expense_links on both write paths; an update first merges the
 * stored links with the changed ones. The receipt is reduced to 1 or 0 before it is bound.
 */
#include "data/expenses/expenses.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "bridge/connection.h"
#include "data/api_support.h"
#include "data/checks.h"
#include "data/database_service.h"
#include "data/expenses/expense_links.h"
#include "data/record_update.h"
#include "data/safety/deleted_records.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Serves check_fields on create and update_record on update. The order here does not matter to the
// INSERT, which names its own columns.
const std::vector<std::string_view>& expense_columns() {
  static const std::vector<std::string_view> columns{
      "id",         "farm_id",        "description",  "category",      "amount", "date",
      "vendor",     "payment_method", "status",       "receipt",       "tags",   "created_at",
      "updated_at", "crop_cycle_id",  "livestock_id", "livestock_type"};
  return columns;
}

constexpr std::string_view kStatuses[] = {"paid", "pending", "overdue"};
// receipt and the three link columns have no rule here: receipt_flag and settle_expense_links
// refuse bad values for those.
constexpr checks::Rule kRules[] = {
    {"description", checks::Kind::kText},
    {"category", checks::Kind::kText},
    {"amount", checks::Kind::kNonNegative},
    {"date", checks::Kind::kDate},
    {"vendor", checks::Kind::kText},
    {"payment_method", checks::Kind::kText},
    {"status", checks::Kind::kText, kStatuses},
    {"tags", checks::Kind::kText},
};

constexpr char kNotFound[] = "Expense not found";

// Sorts by the day of the expense, not by when it was entered, so a backdated one appears among
// its own date's rows.
constexpr char kSelectExpensesByFarmSql[] =
    "SELECT * FROM expenses WHERE farm_id = $1 ORDER BY date DESC";

constexpr char kInsertExpenseSql[] =
    "INSERT INTO expenses (id, farm_id, description, category, amount, date, vendor, "
    "payment_method, status, receipt, tags, created_at, updated_at, crop_cycle_id, livestock_id, "
    "livestock_type) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, "
    "$16)";

// Fetches what an update needs to judge its links: the owning farm and the links already stored.
constexpr char kSelectExpenseFarmSql[] =
    "SELECT farm_id, crop_cycle_id, livestock_id, livestock_type FROM expenses WHERE id = $1";

constexpr char kSelectExpenseSql[] = "SELECT * FROM expenses WHERE id = $1";

// Ownership and timestamps are set by the code, so a record that names them is refused, not
// trimmed. Link columns do pass here; their values are checked later.
void check_fields(const json& record) {
  const auto& columns = expense_columns();
  for (const auto& [field, value] : record.items()) {
    const bool writable = field != "id" && field != "farm_id" && field != "created_at" &&
                          field != "updated_at" &&
                          std::find(columns.begin(), columns.end(), field) != columns.end();
    if (!writable) throw std::invalid_argument("unknown field \"" + field + "\" for expenses");
  }
}

// "Set" as the page means it: true, a non-zero number or non-empty text.
int receipt_flag(const json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number()) return value.get<double>() != 0 ? 1 : 0;
  if (value.is_string()) return value.get_ref<const std::string&>().empty() ? 0 : 1;
  if (value.is_null()) return 0;
  throw std::invalid_argument("invalid value for receipt: expected a boolean");
}

}  // namespace

ordered_json get_expenses_by_farm(DatabaseService& service, const std::string& farm_id) {
  auto lease = service.getDatabase();
  return lease->select(kSelectExpensesByFarmSql, json::array({farm_id}));
}

// Takes no lease of its own. The link lookups, the insert and the final read all use `db`, so
// inside a transaction they see rows the caller has just written, such as a new animal.
ordered_json insert_expense(bridge::Connection& db, const std::string& farm_id,
                            const std::string& id, const json& expense, const std::string& now) {
  if (!expense.is_object()) throw std::invalid_argument("invalid expense: expected an object");
  check_fields(expense);
  checks::check_record(expense, kRules);
  const json linked = settle_expense_links(db, farm_id, expense);
  // `expense` is const, and indexing a const object with a missing key is undefined, hence the
  // test first.
  const json receipt = expense.contains("receipt") ? expense["receipt"] : json(nullptr);
  // Reads from the settled copy, not from `expense`, so that "" arrives as null and a filled-in
  // livestock_type is stored. A link that was never named also gives null.
  const auto link = [&](const char* key) { return linked.value(key, json()); };
  db.execute(
      kInsertExpenseSql,
      json::array({id, farm_id, api::nullable(api::text_field(expense, "description")),
                   api::nullable(api::text_field(expense, "category")),
                   api::nullable(api::number_field(expense, "amount")),
                   api::nullable(api::text_field(expense, "date")),
                   api::text_field(expense, "vendor").value_or(""),
                   api::text_field(expense, "payment_method").value_or(""),
                   api::nonempty_text_field(expense, "status").value_or("paid"),
                   receipt_flag(receipt), api::text_field(expense, "tags").value_or(""), now, now,
                   link("crop_cycle_id"), link("livestock_id"), link("livestock_type")}));
  return api::first_or_null(db.select(kSelectExpenseSql, json::array({id})));
}

ordered_json create_expense(DatabaseService& service, const std::string& farm_id,
                            const json& expense) {
  // Needed before validation here, because checking the links queries the database.
  auto lease = service.getDatabase();
  const std::string id = service.generate_id();
  return insert_expense(*lease, farm_id, id, expense, DatabaseService::now_iso());
}

void update_expense(DatabaseService& service, const std::string& expense_id, const json& changes) {
  if (!changes.is_object()) throw std::invalid_argument("invalid changes: expected an object");
  // A copy, since the receipt and the links are rewritten below and `changes` belongs to the
  // caller.
  json written = changes;
  if (auto receipt = written.find("receipt"); receipt != written.end()) {
    *receipt = receipt_flag(*receipt);
  }
  // Held from reading the stored links to writing the new ones, so no other lease holder can
  // change them in between.
  auto lease = service.getDatabase();
  if (written.contains("crop_cycle_id") || written.contains("livestock_id") ||
      written.contains("livestock_type")) {
    const ordered_json stored =
        api::first_or_null(lease->select(kSelectExpenseFarmSql, json::array({expense_id})));
    // Without this, reading farm_id from a null row would fail with a type error instead of the
    // not-found message.
    if (stored.is_null()) throw std::runtime_error(kNotFound);
    // Checked together with the links the change leaves in place.
    json links = json::object();
    for (const char* key : {"crop_cycle_id", "livestock_id", "livestock_type"}) {
      // With cycle "c1" stored, a change of only livestock_id to "a1" is judged as both together
      // and refused. To move the cost to the animal, the change must also send crop_cycle_id as
      // null.
      links[key] = written.contains(key) ? written[key] : json(stored[key]);
    }
    links = settle_expense_links(*lease, stored["farm_id"].get<std::string>(), links);
    for (const char* key : {"crop_cycle_id", "livestock_id", "livestock_type"}) {
      // Named links are written in settled form, "" as null. Others are added only if settling
      // altered them: setting livestock_id on an expense without links also writes the animal's
      // type as livestock_type.
      if (written.contains(key) || links[key] != stored[key]) written[key] = links[key];
    }
  }
  update_record(*lease, {"expenses", expense_columns(), kRules, kNotFound}, expense_id, written,
                DatabaseService::now_iso());
}

std::string delete_expense(DatabaseService& service, const std::string& expense_id) {
  auto lease = service.getDatabase();
  return delete_kept(*lease, "expense", "expenses", expense_id, kNotFound);
}

}  // namespace data
