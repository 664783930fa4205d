#include "data/access/farm_scope.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/connection.h"
#include "data/access/rights.h"
#include "data/access/session.h"
#include "data/accounts/password.h"
#include "data/api_support.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;

enum class Scope {
  kOpen,     // names no farm and no account: sign-in, sign-up, the session, host commands
  kAccount,  // the signed-in account's own rows only
  // The rights of each role on a farm, from least to most: VIEWER reads, WORKER adds the day's
  // field work, MANAGER runs the farm, OWNER also decides who may use it.
  kRead,       // any active permission on the farm: VIEWER and up
  kFieldWork,  // WORKER and up: task status, crop records, harvests, stock movements, animals
  kWrite,      // MANAGER and up: everything else that changes the farm's records
  kOwnerOnly,  // OWNER only: who may use the farm, and handing it over
};

// The least role each farm scope needs.
int least_rank(Scope scope) {
  switch (scope) {
    case Scope::kFieldWork:
      return role_rank(kWorkerRole);
    case Scope::kWrite:
      return role_rank(kManagerRole);
    case Scope::kOwnerOnly:
      return role_rank(kOwnerRole);
    default:
      return role_rank(kViewerRole);
  }
}

// What an id names and where that record's farm is found.
enum class Record {
  kFarm,     // the id is the farm's; a farm without the account's permission is "not found"
  kNewFarm,  // as kFarm, but an id no farm has yet passes (a farm being saved)
  kCropType,
  kCycle,
  kBatch,
  kRepackaging,
  kItem,
  kSale,
  kProcessing,
  kAnimal,
  kWorker,
  kTask,
  kEquipment,
  kExpense,
  kDeletedEntry,
  kCustomer,
};

struct RecordInfo {
  const char* farm_sql;  // $1 = the record's id; one row holding its farm_id, none when unknown
  const char* not_found;
};

const RecordInfo& info(Record record) {
  static const std::map<Record, RecordInfo> kInfo = {
      {Record::kFarm, {"SELECT id FROM farms WHERE id = $1", kFarmNotFound}},
      {Record::kNewFarm, {"SELECT id FROM farms WHERE id = $1", kFarmNotFound}},
      {Record::kCropType, {"SELECT farm_id FROM crop_types WHERE id = $1", "Crop type not found"}},
      {Record::kCycle, {"SELECT farm_id FROM crop_cycles WHERE id = $1", "Crop cycle not found"}},
      {Record::kBatch,
       {"SELECT c.farm_id FROM harvest_batches b JOIN crop_cycles c ON c.id = b.crop_cycle_id "
        "WHERE b.id = $1",
        "Harvest batch not found"}},
      {Record::kRepackaging,
       {"SELECT farm_id FROM repackaging WHERE id = $1", "Repackaging record not found"}},
      {Record::kItem, {"SELECT farm_id FROM inventory WHERE id = $1", "Inventory item not found"}},
      {Record::kSale, {"SELECT farm_id FROM sales WHERE id = $1", "Sale not found"}},
      {Record::kProcessing,
       {"SELECT farm_id FROM processing WHERE id = $1", "Processing record not found"}},
      {Record::kAnimal, {"SELECT farm_id FROM livestocks WHERE id = $1", "Animal not found"}},
      {Record::kWorker, {"SELECT farm_id FROM workers WHERE id = $1", "Worker not found"}},
      {Record::kTask, {"SELECT farm_id FROM tasks WHERE id = $1", "Task not found"}},
      {Record::kEquipment, {"SELECT farm_id FROM equipment WHERE id = $1", "Equipment not found"}},
      {Record::kExpense, {"SELECT farm_id FROM expenses WHERE id = $1", "Expense not found"}},
      {Record::kDeletedEntry,
       {"SELECT farm_id FROM deleted_records WHERE id = $1", "Deleted record not found"}},
      {Record::kCustomer, {"SELECT farm_id FROM customers WHERE id = $1", "Customer not found"}},
  };
  return kInfo.at(record);
}

// An argument, or a field of an object argument, holding an id. Absent or null ones are skipped:
// the operation refuses what it needs.
struct Where {
  std::string_view arg;
  std::string_view field;  // empty: the argument itself
  Record record;
};

struct Rule {
  Scope scope;
  std::vector<Where> where = {};  // kRead, kWrite, kOwnerOnly: the farms the call touches
  // kAccount: the argument (and field) naming the account; empty when the operation needs no id.
  std::string_view self_arg = {};
  std::string_view self_field = {};
};

// The same object argument's record id and its farm_id, which the operation may write.
std::vector<Where> object(std::string_view arg, Record record) {
  return {{arg, "id", record}, {arg, "farm_id", Record::kFarm}};
}

std::vector<Where> farm_arg() { return {{"farmId", {}, Record::kFarm}}; }

std::vector<Where> id_arg(std::string_view arg, Record record) { return {{arg, {}, record}}; }

std::vector<Where> join(std::vector<Where> a, const std::vector<Where>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::map<std::string_view, Rule>& rules() {
  using R = Record;
  using S = Scope;
  static const std::map<std::string_view, Rule> kRules = {
      // Accounts.
      {"hashPassword", {S::kOpen}},
      {"getUserByEmail", {S::kOpen}},
      {"getCurrentUser", {S::kOpen}},
      {"clearUserTokens", {S::kOpen}},
      {"verifyUserCredentials", {S::kOpen}},
      {"createLocalUser", {S::kOpen}},
      {"createUserIfNotExists", {S::kOpen}},
      {"setUserSessionToken", {S::kOpen}},  // checks the fresh sign-in itself
      {"saveUser", {S::kAccount, {}, "user", "id"}},
      {"saveUserWithPassword", {S::kAccount, {}, "user", "id"}},
      {"updateUserAuth", {S::kAccount}},
      {"changeUserPassword", {S::kAccount, {}, "userId"}},
      {"getUserProfile", {S::kAccount, {}, "userId"}},
      {"saveUserProfile", {S::kAccount, {}, "profile", "user_id"}},
      {"createUserProfile", {S::kAccount, {}, "userId"}},
      {"getOrCreateUserProfile", {S::kAccount, {}, "userId"}},
      // Account recovery: the code is the proof, checked as slowly as a password.
      {"resetPasswordWithRecoveryCode", {S::kOpen}},
      {"takeAccountNotices", {S::kAccount}},
      // Farms and their settings.
      {"getFarmsForUser", {S::kAccount, {}, "userId"}},
      {"createFarm", {S::kAccount, {}, "userId"}},
      {"updateFarm", {S::kWrite, farm_arg(), "userId"}},
      {"saveFarm", {S::kWrite, {{"farm", "id", R::kNewFarm}}}},
      // Held to the people rules by the operation: a manager manages only roles below its own.
      {"saveFarmPermission", {S::kWrite, {{"permission", "farm_id", R::kFarm}}}},
      // People: a manager manages the roles below its own (the operations check which).
      {"listFarmPeople", {S::kWrite, farm_arg()}},
      {"grantFarmAccess", {S::kWrite, farm_arg()}},
      {"createFarmAccount", {S::kWrite, farm_arg()}},
      {"changeFarmAccess", {S::kWrite, farm_arg()}},
      {"withdrawFarmAccess", {S::kWrite, farm_arg()}},
      {"transferFarmOwnership", {S::kOwnerOnly, farm_arg()}},
      {"getRecordChanges", {S::kRead, farm_arg()}},
      {"getFarmSettings", {S::kRead, farm_arg()}},
      {"saveFarmSettings", {S::kWrite, {{"settings", "farm_id", R::kFarm}}}},
      {"createFarmSettings", {S::kWrite, farm_arg()}},
      {"getOrCreateFarmSettings", {S::kRead, farm_arg()}},
      {"updateFarmSettings", {S::kWrite, farm_arg(), "userId"}},
      // Invoicing details of a farm.
      {"getFarmInvoicing", {S::kRead, farm_arg()}},
      {"saveFarmInvoicing", {S::kWrite, farm_arg()}},
      {"getFarmSummary", {S::kRead, farm_arg()}},
      {"getFarmDetailsFigures", {S::kRead, farm_arg()}},
      // Farm alerts; a dismissal is the account's own, so any role may make it.
      {"getFarmAlerts", {S::kRead, farm_arg()}},
      {"getFarmAlertSummary", {S::kRead, farm_arg()}},
      {"dismissAlert", {S::kRead, farm_arg()}},
      {"getAlertSettings", {S::kAccount}},
      {"saveAlertSettings", {S::kAccount}},
      // Crops.
      {"getCropCyclesByFarm", {S::kRead, farm_arg()}},
      {"listCropCycles", {S::kRead, farm_arg()}},
      {"getCropCycle", {S::kRead, id_arg("cycleId", R::kCycle)}},
      {"startCropCycle", {S::kWrite, join(farm_arg(), object("cropType", R::kCropType))}},
      {"updateCropCycle", {S::kWrite, object("cycle", R::kCycle)}},
      {"deleteCropCycle", {S::kWrite, id_arg("cycleId", R::kCycle)}},
      {"countCropCycleLinks", {S::kRead, id_arg("cycleId", R::kCycle)}},
      {"loadRecordSettings", {S::kRead, farm_arg()}},
      {"createCropRecord", {S::kFieldWork, object("cycle", R::kCycle)}},
      {"listCropRecords", {S::kRead, id_arg("cycleId", R::kCycle)}},
      {"listCropRecordsPage", {S::kRead, id_arg("cycleId", R::kCycle)}},
      {"listCropTypes", {S::kRead, farm_arg()}},
      {"getCropType", {S::kRead, id_arg("cropTypeId", R::kCropType)}},
      {"createCropType", {S::kWrite, farm_arg()}},
      {"updateCropType", {S::kWrite, id_arg("cropTypeId", R::kCropType)}},
      {"lookupCropTypeName", {S::kRead, id_arg("cropTypeId", R::kCropType)}},
      {"harvestCropCycle", {S::kFieldWork, id_arg("cycleId", R::kCycle)}},
      {"nextBatchNumber", {S::kRead, object("cycle", R::kCycle)}},
      {"createHarvestBatch", {S::kFieldWork, id_arg("cycleId", R::kCycle)}},
      {"countLinkedStock", {S::kRead, id_arg("cycleId", R::kCycle)}},
      {"processHarvest", {S::kWrite, join(farm_arg(), object("cycle", R::kCycle))}},
      {"getUnprocessedHarvestCycles", {S::kRead, farm_arg()}},
      {"createRepackagingRecord",
       {S::kWrite, join(farm_arg(), {{"repackaging", "harvest_batch_id", R::kBatch}})}},
      {"getRepackagingByHarvestBatch", {S::kRead, id_arg("harvestBatchId", R::kBatch)}},
      {"getRepackagingByFarm", {S::kRead, farm_arg()}},
      {"updateRepackagingRecord", {S::kWrite, id_arg("repackagingId", R::kRepackaging)}},
      {"createInventoryItemWithRepackaging",
       {S::kWrite, join(farm_arg(), id_arg("harvestBatchId", R::kBatch))}},
      // Stock a crop cycle used, with its cost at the time of use.
      {"listCycleStockUsage", {S::kRead, id_arg("cycleId", R::kCycle)}},
      // Stock.
      {"createInventoryItem", {S::kWrite, farm_arg()}},
      {"getInventoryItem", {S::kRead, id_arg("itemId", R::kItem)}},
      {"getInventoryByFarm", {S::kRead, farm_arg()}},
      {"updateInventoryQuantity", {S::kFieldWork, id_arg("itemId", R::kItem)}},
      {"getInventoryMovements", {S::kRead, id_arg("itemId", R::kItem)}},
      {"getLowStockItems", {S::kRead, farm_arg()}},
      {"getInventoryByCategory", {S::kRead, farm_arg()}},
      {"getInventoryByType", {S::kRead, farm_arg()}},
      {"updateInventoryItem", {S::kWrite, id_arg("itemId", R::kItem)}},
      {"deleteInventoryItem", {S::kWrite, id_arg("itemId", R::kItem)}},
      {"listInventoryPage", {S::kRead, farm_arg()}},
      {"countInventoryItemLinks", {S::kRead, id_arg("itemId", R::kItem)}},
      {"receiveInventoryStock", {S::kFieldWork, id_arg("itemId", R::kItem)}},
      {"recordInventoryLoss", {S::kFieldWork, id_arg("itemId", R::kItem)}},
      {"listInventoryMovementsPage", {S::kRead, id_arg("inventoryId", R::kItem)}},
      {"createProcessingRecord", {S::kWrite, farm_arg()}},
      {"updateProcessingStatus", {S::kWrite, id_arg("processingId", R::kProcessing)}},
      {"getProcessingByFarm", {S::kRead, farm_arg()}},
      // Sales.
      {"createSaleRecord",
       {S::kWrite, join(farm_arg(), {{"sale", "inventory_id", R::kItem},
                                     {"sale", "crop_cycle_id", R::kCycle},
                                     {"sale", "customer_id", R::kCustomer}})}},
      {"recordSale",
       {S::kWrite, join(farm_arg(), {{"sale", "inventory_id", R::kItem},
                                     {"sale", "crop_cycle_id", R::kCycle},
                                     {"sale", "customer_id", R::kCustomer}})}},
      {"updateSaleStatus", {S::kWrite, id_arg("saleId", R::kSale)}},
      {"updateSalePaymentStatus", {S::kWrite, id_arg("saleId", R::kSale)}},
      {"updateSaleDeliveryStatus", {S::kWrite, id_arg("saleId", R::kSale)}},
      {"getSalesByFarm", {S::kRead, farm_arg()}},
      {"listSalesPage", {S::kRead, farm_arg()}},
      // Invoicing: payments against a sale and what is owed.
      {"recordSalePayment", {S::kWrite, id_arg("saleId", R::kSale)}},
      {"listSalePayments", {S::kRead, id_arg("saleId", R::kSale)}},
      {"listUnpaidSales", {S::kRead, farm_arg()}},
      {"listCustomers", {S::kRead, farm_arg()}},
      {"saveCustomer", {S::kWrite, join(farm_arg(), {{"customer", "id", R::kCustomer}})}},
      {"getCustomerStatement", {S::kRead, id_arg("customerId", R::kCustomer)}},
      // Livestock, workforce, equipment, expenses.
      {"getLivestockByFarm", {S::kRead, farm_arg()}},
      {"createLivestock", {S::kWrite, farm_arg()}},
      {"updateLivestock", {S::kFieldWork, id_arg("animalId", R::kAnimal)}},
      {"deleteLivestock", {S::kWrite, id_arg("animalId", R::kAnimal)}},
      {"listLivestockPage", {S::kRead, farm_arg()}},
      {"getTasksByFarm", {S::kRead, farm_arg()}},
      {"createTask", {S::kWrite, farm_arg()}},
      {"updateTask", {S::kFieldWork, id_arg("taskId", R::kTask)}},
      {"deleteTask", {S::kWrite, id_arg("taskId", R::kTask)}},
      {"listTasksPage", {S::kRead, farm_arg()}},
      {"getWorkersByFarm", {S::kRead, farm_arg()}},
      {"createWorker", {S::kWrite, farm_arg()}},
      {"updateWorker", {S::kWrite, id_arg("workerId", R::kWorker)}},
      {"deleteWorker", {S::kWrite, id_arg("workerId", R::kWorker)}},
      {"getEquipmentByFarm", {S::kRead, farm_arg()}},
      {"createEquipment", {S::kWrite, farm_arg()}},
      {"updateEquipment", {S::kWrite, id_arg("equipmentId", R::kEquipment)}},
      {"deleteEquipment", {S::kWrite, id_arg("equipmentId", R::kEquipment)}},
      {"getExpensesByFarm", {S::kRead, farm_arg()}},
      {"createExpense", {S::kWrite, farm_arg()}},
      {"updateExpense", {S::kWrite, id_arg("expenseId", R::kExpense)}},
      {"deleteExpense", {S::kWrite, id_arg("expenseId", R::kExpense)}},
      {"listExpensesPage", {S::kRead, farm_arg()}},
      // Spreadsheet import: the creates of one kind, all rows at once.
      {"importRecords", {S::kWrite, farm_arg()}},
      // Search and trace.
      {"searchFarm", {S::kRead, farm_arg()}},
      {"traceBatch", {S::kRead, id_arg("batchId", R::kBatch)}},
      {"traceSale", {S::kRead, id_arg("saleId", R::kSale)}},
      {"listCycleBatches", {S::kRead, id_arg("cycleId", R::kCycle)}},
      // Reports: a cycle's margin; a farm's profit and loss, input log, ledger and lots.
      {"getCycleMargin", {S::kRead, id_arg("cycleId", R::kCycle)}},
      {"getProfitAndLoss", {S::kRead, farm_arg()}},
      {"getInputLog", {S::kRead, farm_arg()}},
      {"getSalesLedger", {S::kRead, farm_arg()}},
      {"getHarvestLots", {S::kRead, farm_arg()}},
      // Recently deleted.
      {"listDeletedRecords", {S::kRead, farm_arg()}},
      {"restoreDeletedRecord", {S::kWrite, id_arg("entryId", R::kDeletedEntry)}},
      // Host commands over the whole data folder: the person at the machine owns it.
      {"getStartupState", {S::kOpen}},
      {"getUpgradeProgress", {S::kOpen}},
      {"startEmptyDatabase", {S::kOpen}},
      {"listBackups", {S::kOpen}},
      {"createBackup", {S::kOpen}},
      {"restoreBackup", {S::kOpen}},
      {"exportArchive", {S::kOpen}},
      {"readExport", {S::kOpen}},
      {"beginImportUpload", {S::kOpen}},
      {"appendImportUpload", {S::kOpen}},
      {"importUpload", {S::kOpen}},
  };
  return kRules;
}

// The text at args[arg] (or args[arg][field]); nullopt when absent, null or not text.
std::optional<std::string> text_at(const json& args, std::string_view arg, std::string_view field) {
  auto value = args.find(arg);
  if (value == args.end()) return std::nullopt;
  if (!field.empty()) {
    if (!value->is_object()) return std::nullopt;
    auto inner = value->find(field);
    if (inner == value->end()) return std::nullopt;
    value = inner;
  }
  return value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
}

bool has_text(const json& args, std::string_view arg, std::string_view field) {
  const auto value = text_at(args, arg, field);
  return value && !value->empty();
}

constexpr char kRoleSql[] =
    "SELECT permission_type FROM farm_permissions "
    "WHERE farm_id = $1 AND user_id = $2 AND is_active = 1";
constexpr char kEmailSql[] = "SELECT email FROM users WHERE id = $1";

// What a WORKER may change through an operation that managers use for more: the changed keys of
// the object argument. Operations not named here have no such limit.
struct FieldWorkLimit {
  std::string_view arg;
  std::vector<std::string_view> keys;
};

const FieldWorkLimit* field_work_limit(std::string_view operation) {
  static const std::map<std::string_view, FieldWorkLimit> kLimits = {
      {"updateTask", {"changes", {"status"}}},
  };
  const auto found = kLimits.find(operation);
  return found == kLimits.end() ? nullptr : &found->second;
}

bool within_limit(const FieldWorkLimit& limit, const json& args) {
  const auto value = args.find(limit.arg);
  if (value == args.end() || !value->is_object()) return true;  // the operation refuses it
  for (const auto& [key, ignored] : value->items()) {
    if (std::find(limit.keys.begin(), limit.keys.end(), key) == limit.keys.end()) return false;
  }
  return true;
}

// The account's strongest active role on the farm, or nullopt without one.
std::optional<int> role_on(bridge::Connection& db, const std::string& farm_id,
                           const std::optional<std::string>& user_id) {
  if (!user_id) return std::nullopt;
  std::optional<int> best;
  for (const auto& row : db.select(kRoleSql, json::array({farm_id, *user_id}))) {
    const auto& type = row["permission_type"];
    const int value = type.is_string() ? role_rank(type.get<std::string>()) : 0;
    if (!best || value > *best) best = value;
  }
  return best;
}

void check_account(bridge::Connection& db, std::string_view operation, const Rule& rule,
                   const json& args, const std::optional<std::string>& user_id) {
  if (!rule.self_arg.empty()) {
    if (text_at(args, rule.self_arg, rule.self_field) != user_id || !user_id) {
      throw std::runtime_error(kNotAllowed);
    }
  }
  if (operation == "updateUserAuth") {
    // The page never hands over a hash; it may only renew its own account's token.
    if (!user_id || text_at(args, "passwordHash", {})) {
      throw std::runtime_error(kNotAllowed);
    }
    const auto row = api::first_or_null(db.select(kEmailSql, json::array({*user_id})));
    if (!row.is_object() || !row["email"].is_string() ||
        text_at(args, "email", {}) != row["email"].get<std::string>()) {
      throw std::runtime_error(kNotAllowed);
    }
  }
  if (operation == "saveUser" && has_text(args, "user", "password_hash")) {
    throw std::runtime_error(kNotAllowed);
  }
}

void check_farms(bridge::Connection& db, std::string_view operation, const Rule& rule,
                 const json& args, const std::optional<std::string>& user_id) {
  const FieldWorkLimit* limit = field_work_limit(operation);
  for (const Where& where : rule.where) {
    const auto id = text_at(args, where.arg, where.field);
    if (!id) continue;
    const RecordInfo& record = info(where.record);
    std::string farm_id = *id;
    if (where.record != Record::kFarm) {
      const auto row = api::first_or_null(db.select(record.farm_sql, json::array({*id})));
      if (!row.is_object()) continue;  // unknown: the operation answers in its own words
      const auto& farm = row.begin().value();
      if (!farm.is_string()) throw std::runtime_error(record.not_found);
      farm_id = farm.get<std::string>();
    }
    const auto role = role_on(db, farm_id, user_id);
    if (!role) throw std::runtime_error(record.not_found);
    if (*role < least_rank(rule.scope)) throw std::runtime_error(kRoleRefused);
    if (limit && *role < role_rank(kManagerRole) && !within_limit(*limit, args)) {
      throw std::runtime_error(kRoleRefused);
    }
  }
}

}  // namespace

bool is_classified(std::string_view operation) { return rules().contains(operation); }

bool is_open_operation(std::string_view operation) {
  const auto found = rules().find(operation);
  return found != rules().end() && found->second.scope == Scope::kOpen;
}

std::vector<std::string> classified_operations() {
  std::vector<std::string> names;
  for (const auto& [name, rule] : rules()) names.emplace_back(name);
  return names;
}

void check_call(DatabaseService& service, std::string_view operation, const json& args) {
  const auto found = rules().find(operation);
  if (found == rules().end()) throw std::runtime_error(kNotAllowed);
  const Rule& rule = found->second;
  if (rule.scope == Scope::kOpen) {
    // Sign-up, but neither a hash nor a session from the caller.
    if (operation == "createUserIfNotExists" &&
        (has_text(args, "user", "password_hash") || has_text(args, "user", "token"))) {
      throw std::runtime_error(kNotAllowed);
    }
    return;
  }
  auto db = service.getDatabase();
  const auto user_id = signed_in_user_id(*db);
  check_account(*db, operation, rule, args, user_id);
  check_farms(*db, operation, rule, args, user_id);
}

}  // namespace data
