// Every query the data operations run, planned on a migrated and upgraded database: no list or
// lookup may read a whole table. The statements are not copied here; they are caught with a
// statement trace while a small farm is written and every read operation is called through the
// dispatcher, so a changed or new query is checked as it is. The read operations come from
// docs/data-api.md, so one added there without a call here fails too.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "data/data_api.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Operations in the document that read files rather than rows.
const std::set<std::string> kNotRowReads = {"getStartupState", "getUpgradeProgress", "listBackups"};

// Trace callback for SQLite. For a statement event the third argument is the prepared statement,
// and the context is the set given when the trace was installed. sqlite3_sql returns the text with
// its placeholders unfilled, so the same query run with different values is kept once.
int collect(unsigned type, void* context, void* statement, void*) {
  if (type == SQLITE_TRACE_STMT) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    // The text can be null, and a std::string must not be built from a null pointer.
    if (sql) static_cast<std::set<std::string>*>(context)->insert(sql);
  }
  return 0;
}

// The plan's lines, as EXPLAIN QUERY PLAN words them.
std::vector<std::string> plan_of(sqlite3* db, const std::string& sql) {
  // The statement is planned but not run, and its parameters can stay unbound. If it cannot be
  // prepared, the failure is reported with its text and an empty plan is returned; the pointer is
  // then still null, so there is nothing to finalize.
  sqlite3_stmt* raw = nullptr;
  const std::string explain = "EXPLAIN QUERY PLAN " + sql;
  if (sqlite3_prepare_v2(db, explain.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
    return {};
  }
  std::vector<std::string> lines;
  while (sqlite3_step(raw) == SQLITE_ROW) {
    // The columns are id, parent, an unused one and detail; index 3 is the readable line.
    lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(raw, 3)));
  }
  sqlite3_finalize(raw);
  return lines;
}

// Tells whether an index has a condition by looking for WHERE in the CREATE INDEX text that SQLite
// keeps in sqlite_master. An unknown name counts as not partial, so a scan over it is still
// reported.
bool is_partial_index(sqlite3* db, const std::string& name) {
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?1", -1,
                     &raw, nullptr);
  sqlite3_bind_text(raw, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  bool partial = false;
  // The text is null for the indexes SQLite makes itself for UNIQUE and PRIMARY KEY; those cover
  // every row and so are not partial.
  if (sqlite3_step(raw) == SQLITE_ROW && sqlite3_column_text(raw, 0)) {
    partial =
        std::string(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0))).find(" WHERE ") !=
        std::string::npos;
  }
  sqlite3_finalize(raw);
  return partial;
}

// A line that walks a whole table: "SCAN t", or "SCAN t USING [COVERING] INDEX i" over a whole
// index. A partial index holds only the rows its condition names, so walking it is a search.
// Constant rows, subquery results and table-valued functions are not tables.
bool scans_a_table(sqlite3* db, const std::string& line) {
  // Anchored at SCAN, so SEARCH lines never match. "SCAN sales USING COVERING INDEX by_date" gives
  // sales and by_date, while "SCAN sales" leaves the second group unmatched. A subquery written
  // with a parenthesis after SCAN does not match either.
  static const std::regex kScan(R"(^SCAN (\w+)(?: USING (?:COVERING )?INDEX (\w+))?)");
  std::smatch match;
  if (!std::regex_search(line, match, kScan)) return false;
  // "SCAN CONSTANT ROW" would otherwise pass for a table named CONSTANT.
  if (match[1] == "CONSTANT" || line.find("VIRTUAL TABLE") != std::string::npos) return false;
  // The full-text engine's own one-row settings, read when a connection first uses the index.
  if (line.starts_with("SCAN main.search_fts_config")) return false;
  // The index is looked up only when the line names one; a bare scan is reported at once.
  return !(match[2].matched && is_partial_index(db, match[2]));
}

// The names a statement's own WITH clause defines, and their aliases: rows it makes, not tables.
std::set<std::string> common_table_names(const std::string& sql) {
  // Finds a name after WITH or a comma, with an optional column list, when AS and an opening
  // parenthesis follow. In "WITH a AS (...), b(x) AS (...)" it finds a and b.
  static const std::regex kCte(R"((?:WITH(?: RECURSIVE)?|,)\s*(\w+)\s*(?:\([^)]*\))?\s+AS\s*\()",
                               std::regex::icase);
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(sql.begin(), sql.end(), kCte); it != std::sregex_iterator();
       ++it) {
    const std::string name = (*it)[1];
    names.insert(name);
    // A plan line names a source by its alias, so "FROM a AS t" and "FROM a t" must both add t.
    // The word after a name is taken whatever it is, so a keyword such as WHERE can get into the
    // set; that matters only for a table or alias of the same name.
    const std::regex alias("\\b" + name + R"(\s+(?:AS\s+)?(\w+))", std::regex::icase);
    // The iterator keeps a pointer to the pattern, so the pattern has to be a named variable that
    // outlives the loop.
    for (auto a = std::sregex_iterator(sql.begin(), sql.end(), alias); a != std::sregex_iterator();
         ++a) {
      names.insert((*a)[1]);
    }
  }
  return names;
}

// Collects the operation names from the table rows in the document, such as "| `getTasksByFarm`
// |". Only names that begin with one of the listed verbs count as reads, so a read with a new verb
// has to be added to the pattern. If the file cannot be opened the set is empty, which the test
// checks for.
std::set<std::string> documented_reads() {
  std::ifstream file(std::string(PLOVERLY_SOURCE_DIR) + "/docs/data-api.md");
  std::stringstream text;
  text << file.rdbuf();
  const std::string doc = text.str();
  static const std::regex kRow(R"(\n\| `((get|list|count|lookup|load|next|verify)\w*)` \|)");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), kRow); it != std::sregex_iterator();
       ++it) {
    if (!kNotRowReads.count((*it)[1])) names.insert((*it)[1]);
  }
  return names;
}

// A database with every data operation registered and a trace on its connections. write() has to
// run before read(), which uses the ids and objects it stores.
struct Farm : testing_support::DataDb {
  Farm() {
    data::register_data_api(dispatcher, service);
    auto lease = service.getDatabase();  // migrated and upgraded before the trace starts
    // The trace holds a raw pointer to this object's set, so the set must stay in place for as
    // long as a traced connection can run a statement.
    sqlite3_trace_v2(lease->handle(), SQLITE_TRACE_STMT, collect, &statements);
    // Read operations run on the read-only connections.
    bridge.on_reader_open([this](bridge::Connection& reader) {
      // Installed as each reader opens, so statements are caught from its first use on.
      sqlite3_trace_v2(reader.handle(), SQLITE_TRACE_STMT, collect, &statements);
    });
  }
  // This struct's members are destroyed before its base, which holds the database. Without this, a
  // statement run while the base shuts down would be written into a set that no longer exists.
  ~Farm() {
    {
      // The inner block gives the lease back before the bridge is closed.
      auto lease = service.getDatabase();
      sqlite3_trace_v2(lease->handle(), 0, nullptr, nullptr);
    }
    // The readers may still be traced here, so they are closed while the set is alive.
    bridge.close(std::nullopt);
  }

  // Runs one operation and notes its name for the comparison with the document. A failed reply is
  // reported, but the name is still noted and the run goes on, so one broken operation does not
  // hide the others.
  ordered_json call(const std::string& operation, const json& args) {
    ipc::Reply reply = dispatcher.dispatch("plugin:data|" + operation, args);
    EXPECT_TRUE(reply.ok) << operation << ": " << reply.error;
    called.insert(operation);
    return reply.value;
  }

  // One row of every kind, written by the operations themselves.
  void write() {
    // The order of these calls matters: each one needs ids or objects from earlier replies, from
    // user to farm to crop type and item, then cycle, harvest and sale.
    user = call(
        "createLocalUser",
        {{"email", "owner@example.com"}, {"password", "Owner#pw1"}, {"fullName", "Owner"}})["id"];
    call("setUserSessionToken", {{"userId", user}});
    farm = call("createFarm", {{"userId", user}, {"name", "Hill"}})["id"];
    call("updateFarmSettings",
         {{"userId", user}, {"farmId", farm}, {"changes", {{"currency", "GHS"}}}});
    call("createUserProfile", {{"userId", user}, {"fullName", "Owner"}});
    crop_type = call("createCropType",
                     {{"farmId", farm},
                      {"form", {{"name", "Maize"}, {"yield_unit", "kg"}, {"area_unit", "acres"}}}});
    item = call("createInventoryItem", {{"farmId", farm},
                                        {"item",
                                         {{"product_name", "Seed"},
                                          {"product_type", "supplies"},
                                          {"unit", "kg"},
                                          {"quantity", 50},
                                          {"category", "inputs"}}}})["id"];
    // The crop type is passed as the whole object, not as an id. The extra braces around the usage
    // make it a list with one object in it.
    cycle = call("startCropCycle",
                 {{"cropType", crop_type},
                  {"farmId", farm},
                  {"form", {{"cycle_name", "Long rains"}, {"planting_date", "2025-03-01"}}},
                  {"usages", {{{"itemId", item}, {"quantityUsed", 2}, {"notes", ""}}}}});
    // The record's data is JSON as text, hence the raw string instead of a nested object.
    call("createCropRecord", {{"cycle", cycle},
                              {"recordType", "growth"},
                              {"recordDate", "2025-04-01"},
                              {"data", R"({"growth_stage":"vegetative"})"}});
    call("harvestCropCycle",
         {{"cycleId", cycle["id"]}, {"harvestDate", "2025-06-10"}, {"actualYield", 100}});
    const json harvest = {{"quantity", 100},
                          {"unit", "kg"},
                          {"quality_grade", "good"},
                          {"harvest_date", "2025-06-10"},
                          {"notes", ""}};
    // The cycle passed here is the object returned at its start; the harvest above did not refresh
    // it. 100 kg in packages of 10 kg makes 10 bags, from which the sale below takes 2.
    const auto processed =
        call("processHarvest",
             {{"farmId", farm},
              {"cycle", cycle},
              {"harvest", harvest},
              {"productName", "Maize"},
              {"classification", "finished_goods"},
              {"salesChannels", json::array()},
              {"unitCost", 2},
              {"repackaging",
               {{"package_size", 10}, {"package_unit", "kg"}, {"packaging_type", "bags"}}}});
    batch = processed["batch"]["id"];
    call("recordSale", {{"farmId", farm},
                        {"sale",
                         {{"crop_cycle_id", cycle["id"]},
                          {"inventory_id", processed["inventoryItem"]["id"]},
                          {"quantity", 2},
                          {"unit", "bags"},
                          {"unit_price", 30},
                          {"customer_name", "Ama"},
                          {"quality_grade", "standard"},
                          {"packaging_type", "bags"},
                          {"payment_terms", "immediate"},
                          {"sale_date", "2025-06-12"}}}});
    call("updateInventoryQuantity", {{"itemId", item}, {"quantityChange", -1}, {"reason", "Used"}});
    call(
        "createWorker",
        {{"farmId", farm}, {"name", "Kofi"}, {"role", "Field Worker"}, {"joinDate", "2025-01-01"}});
    call("createTask",
         {{"farmId", farm},
          {"task",
           {{"title", "Weed"}, {"due_date", "2025-05-01"}, {"created_date", "2025-04-01"}}}});
    call("createLivestock",
         {{"farmId", farm}, {"animal", {{"type", "Goat"}, {"acquisition_date", "2025-01-01"}}}});
    call("createEquipment",
         {{"farmId", farm}, {"equipment", {{"name", "Tractor"}, {"type", "Tractor"}}}});
    call("createExpense", {{"farmId", farm},
                           {"expense",
                            {{"description", "Fuel"},
                             {"category", "Fuel"},
                             {"amount", 40},
                             {"date", "2025-02-01"}}}});
  }

  // Every read operation, with arguments that find the rows written above.
  void read() {
    // Shared arguments for the many operations that need only the farm or only the cycle.
    const json by_farm = {{"farmId", farm}};
    const json by_cycle = {{"cycleId", cycle["id"]}};
    call("getUserByEmail", {{"email", "owner@example.com"}});
    call("getCurrentUser", json::object());
    call("verifyUserCredentials", {{"email", "owner@example.com"}, {"password", "Owner#pw1"}});
    call("getFarmsForUser", {{"userId", user}});
    call("getFarmSettings", by_farm);
    call("getOrCreateFarmSettings", by_farm);
    call("getUserProfile", {{"userId", user}});
    call("getOrCreateUserProfile", {{"userId", user}, {"fullName", "Owner"}});
    call("getTasksByFarm", by_farm);
    call("listCropTypes", by_farm);
    call("getCropType", {{"cropTypeId", crop_type["id"]}});
    call("getCropCyclesByFarm", by_farm);
    call("listCropCycles", by_farm);
    call("getCropCycle", by_cycle);
    call("getInventoryItem", {{"itemId", item}});
    call("getInventoryByFarm", by_farm);
    call("getInventoryMovements", {{"itemId", item}});
    call("getLowStockItems", by_farm);
    call("getInventoryByCategory", {{"farmId", farm}, {"category", "inputs"}});
    call("getInventoryByType", {{"farmId", farm}, {"productType", "supplies"}});
    call("getLivestockByFarm", by_farm);
    call("getWorkersByFarm", by_farm);
    call("getEquipmentByFarm", by_farm);
    call("getExpensesByFarm", by_farm);
    // The sale's id and its customer's id were not kept by write(), so they are taken from this
    // list. An empty list makes at(0) throw, which fails the test.
    const ordered_json sold = call("getSalesByFarm", by_farm);
    call("listSalePayments", {{"saleId", sold.at(0)["id"]}});
    call("getCustomerStatement", {{"customerId", sold.at(0)["customer_id"]}});
    call("listCustomers", {{"farmId", farm}, {"search", "am"}});
    call("getFarmInvoicing", by_farm);
    call("listUnpaidSales", {{"farmId", farm}, {"today", "2025-07-01"}});
    call("loadRecordSettings", by_farm);
    call("listCropRecords", by_cycle);
    call("nextBatchNumber", {{"cycle", cycle}, {"harvestDate", "2025-06-10"}});
    call("lookupCropTypeName", {{"cropTypeId", crop_type["id"]}});
    call("countLinkedStock", by_cycle);
    call("countCropCycleLinks", by_cycle);
    call("countInventoryItemLinks", {{"itemId", item}});
    call("getRepackagingByHarvestBatch", {{"harvestBatchId", batch}});
    call("getRepackagingByFarm", by_farm);
    call("getUnprocessedHarvestCycles", by_farm);
    call("getProcessingByFarm", by_farm);
    call("getFarmSummary", by_farm);
    call("getFarmDetailsFigures", by_farm);
    call("getFarmAlerts", {{"farmId", farm}, {"today", "2025-06-15"}});
    call("getFarmAlertSummary", {{"farmId", farm}, {"today", "2025-06-15"}});
    call("getAlertSettings", json::object());
    call("listCycleBatches", by_cycle);
    call("listDeletedRecords", by_farm);
    call("listCycleStockUsage", by_cycle);
    call("listFarmPeople", by_farm);
    call("getRecordChanges", {{"farmId", farm}, {"recordId", item}});
    // The search and every filter are filled in, so the query is planned with its conditions and
    // not in its plainest form.
    call("listLivestockPage", {{"farmId", farm},
                               {"search", "go"},
                               {"type", "Goat"},
                               {"health", "healthy"},
                               {"today", "2025-03-10"},
                               {"offset", 0},
                               {"limit", 50}});
    // The task is due on 2025-05-01, so with today given as 2025-06-01 it is overdue. Passing the
    // date keeps the result independent of the clock.
    call("listTasksPage", {{"farmId", farm},
                           {"search", "we"},
                           {"status", "overdue"},
                           {"priority", "all"},
                           {"today", "2025-06-01"},
                           {"limit", 10}});
    // The item page's movements and the cycle's records table, a page at a time.
    call("listInventoryMovementsPage", {{"inventoryId", item}, {"offset", 0}, {"limit", 10}});
    // The sort direction can change the statement and its plan, so both are run.
    for (const char* order : {"asc", "desc"}) {
      call("listCropRecordsPage",
           {{"cycleId", cycle["id"]}, {"search", "gro"}, {"dateOrder", order}, {"limit", 10}});
    }
    // With today at 2025-03-01, this_year takes in the expense dated 2025-02-01.
    call("listExpensesPage", {{"farmId", farm},
                              {"search", "fu"},
                              {"category", "Fuel"},
                              {"status", "paid"},
                              {"period", "this_year"},
                              {"today", "2025-03-01"}});
    call("listInventoryPage", {{"farmId", farm},
                               {"search", "se"},
                               {"category", "Inputs"},
                               {"status", "in_stock"},
                               {"limit", 20}});
    call("listSalesPage", {{"farmId", farm},
                           {"search", "ama"},
                           {"payment", "pending"},
                           {"delivery", "pending"},
                           {"offset", 0},
                           {"limit", 50}});
    // The reports, over a period that holds the rows above.
    const json year = {{"farmId", farm}, {"from", "2025-01-01"}, {"to", "2025-12-31"}};
    call("getCycleMargin", by_cycle);
    call("getProfitAndLoss", year);
    call("getInputLog", year);
    call("getSalesLedger", year);
    call("getHarvestLots", year);
  }

  ipc::Dispatcher dispatcher;
  // The distinct statement texts from the writing connection and the readers together.
  std::set<std::string> statements;
  // Operation names without the plugin prefix, in the form the document uses.
  std::set<std::string> called;
  std::string user, farm, item, batch;
  // Kept as whole objects because several operations take the crop type or the cycle itself and
  // not just its id.
  ordered_json crop_type, cycle;
};

TEST(QueryPlans, EveryDocumentedReadIsExercised) {
  Farm farm;
  farm.write();
  farm.read();
  const std::set<std::string> reads = documented_reads();
  // Without this, a moved or reformatted table would give an empty set, and the loop below would
  // pass without checking anything.
  ASSERT_GT(reads.size(), 20u) << "the operation table of docs/data-api.md was not found";
  // Checked in one direction only: an operation called here but absent from the document is not
  // reported.
  for (const std::string& name : reads) {
    EXPECT_TRUE(farm.called.count(name)) << name << " is documented but not planned here";
  }
}

TEST(QueryPlans, NoQueryScansATable) {
  Farm farm;
  farm.write();
  farm.read();
  {
    // Tracing stops before the set is walked, and the block returns this lease before a reader is
    // borrowed.
    auto writer = farm.service.getDatabase();
    sqlite3_trace_v2(writer->handle(), 0, nullptr, nullptr);
  }
  // Planned on the read-only connection the reads ran on (one thread: always the first), which
  // holds every SQL function they registered.
  auto lease = farm.service.readDatabase();
  // The checks below run statements on this connection. Left traced, they would go into the set
  // being walked, and the lookup in sqlite_master could then be planned and reported as a scan of
  // its own.
  sqlite3_trace_v2(lease->handle(), 0, nullptr, nullptr);
  std::size_t planned = 0;
  for (const std::string& sql : farm.statements) {
    // The first word ends at a space or a newline, so "SELECT id" and a SELECT followed by a line
    // break both count. Everything else is skipped, including writes that contain a SELECT. The
    // reads done by write operations are checked too, as they share the set.
    const std::string head = sql.substr(0, sql.find_first_of(" \n"));
    if (head != "SELECT" && head != "WITH") continue;
    ++planned;
    const std::vector<std::string> plan = plan_of(lease->handle(), sql);
    const std::set<std::string> ctes = common_table_names(sql);
    for (const std::string& line : plan) {
      // "SCAN " is five characters long, so the name starts at 5 and runs to the next space: "SCAN
      // t USING INDEX i" gives t. With no further space the length is huge and substr takes the
      // rest of the line. A match with a WITH name or alias is a scan of rows the statement made
      // itself.
      if (ctes.count(line.substr(5, line.find(' ', 5) - 5)) && line.starts_with("SCAN ")) continue;
      // EXPECT lets the loop go on, so one run lists every scan together with its statement.
      EXPECT_FALSE(scans_a_table(lease->handle(), line)) << line << "\n  in: " << sql;
    }
  }
  // Guards against passing with nothing checked, as would happen if the trace caught no
  // statements.
  EXPECT_GT(planned, 30u);
}

}  // namespace
