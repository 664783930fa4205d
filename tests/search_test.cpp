// The header search on a real database: each kind of record found by the fields people remember,
// only ever the selected farm's, the typed text always plain text, and the index following every
// write, whichever way it came.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "data/find/search.h"
#include "schema/search_index.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing_support::error_of;

// Each test builds its own Db, so it starts with two fresh farms of one owner and nothing else on
// them. Records are written through call(), by operation name, while searches go straight to
// data::search_farm; the index in between has to be brought up to date by the writes themselves,
// as no test here asks for a refresh after a normal write.
struct Db : testing_support::DataApiDb {
  Db() {
    hill = data::create_farm(service, "alice", "Hill", std::nullopt, std::nullopt, "crop").id;
    valley = data::create_farm(service, "alice", "Valley", std::nullopt, std::nullopt, "crop").id;
  }

  // One record of every kind on `farm`; returns the sale's invoice number.
  std::string fill(const std::string& farm) {
    // Kept for its id, which the sale further down needs. The quantity matters too: 40 kg here
    // less the 4 kg sold leaves the 36 kg that a test expects in the hit's detail.
    const ordered_json flour = call("createInventoryItem", {{"farmId", farm},
                                                            {"item",
                                                             {{"product_name", "Cassava Flour"},
                                                              {"product_type", "finished_goods"},
                                                              {"quantity", 40},
                                                              {"unit", "kg"},
                                                              {"supplier", "Agro Supplies Ltd"},
                                                              {"batch_lot_number", "LOT-77Q1"}}}});
    const ordered_json crop_type = call("createCropType", {{"farmId", farm},
                                                           {"form",
                                                            {{"name", "Tomatoes"},
                                                             {"variety", "Roma"},
                                                             {"yield_unit", "kg"},
                                                             {"area_unit", "acres"}}}});
    // Not const, because the name is replaced before the cycle is handed to the harvest.
    ordered_json cycle =
        call("startCropCycle",
             {{"cropType", crop_type},
              {"farmId", farm},
              {"form", {{"cycle_name", "Tomatoes - 2025 Spring"}, {"planting_date", "2025-03-01"}}},
              {"usages", json::array()}});
    // Changes only this local copy. The stored cycle keeps its full name, which is why the tests
    // still expect "Tomatoes - 2025 Spring" as the cycle's title and in the batch's detail.
    cycle["name"] = "Tomatoes";
    // One harvest leaves two searchable records: the batch, and a stock item named by productName
    // that carries the batch number as its lot. Together with the flour, a filled farm therefore
    // has two stock items.
    call("processHarvest", {{"farmId", farm},
                            {"cycle", cycle},
                            {"harvest",
                             {{"quantity", 110},
                              {"unit", "kg"},
                              {"quality_grade", "good"},
                              {"harvest_date", "2025-06-10"}}},
                            {"productName", "Tomatoes (Roma)"},
                            {"classification", "finished_goods"},
                            {"salesChannels", json::array()},
                            {"unitCost", 2}});
    const ordered_json sale = call("recordSale", {{"farmId", farm},
                                                  {"sale",
                                                   {{"inventory_id", flour["id"]},
                                                    {"quantity", 4},
                                                    {"unit_price", 3},
                                                    {"unit", "kg"},
                                                    {"quality_grade", "standard"},
                                                    {"packaging_type", "bulk"},
                                                    {"sale_date", "2025-06-12"},
                                                    {"customer_name", "Kwame Mensah"},
                                                    {"payment_terms", "immediate"}}}});
    call("createWorker", {{"farmId", farm},
                          {"name", "Abena Owusu"},
                          {"email", "abena@example.com"},
                          {"role", "Supervisor"},
                          {"joinDate", "2024-02-01"}});
    call("createTask", {{"farmId", farm},
                        {"task",
                         {{"title", "Repair irrigation pump"},
                          {"description", "Check the valves"},
                          {"created_date", "2025-01-01"}}}});
    call("createLivestock", {{"farmId", farm},
                             {"animal",
                              {{"type", "cattle"},
                               {"tag_number", "GH-0042"},
                               {"name", "Bessie"},
                               {"breed", "Sanga"},
                               {"acquisition_date", "2024-05-05"}}}});
    call("createEquipment",
         {{"farmId", farm},
          {"equipment",
           {{"name", "Tractor"}, {"type", "tractor"}, {"serial_number", "SN-99812-X"}}}});
    call("createExpense", {{"farmId", farm},
                           {"expense",
                            {{"description", "Diesel for generator"},
                             {"category", "fuel"},
                             {"amount", 120},
                             {"date", "2025-05-01"},
                             {"vendor", "Shell Kumasi"},
                             {"tags", "energy,monthly"}}}});
    // The number is made up when the sale is recorded, so a test can't write it down as a constant
    // and has to take it from here.
    return sale["invoice_number"].get<std::string>();
  }

  ordered_json search(const std::string& farm, const std::string& query, int limit = 5) {
    return data::search_farm(service, farm, query, limit);
  }

  // (kind, title) of every hit.
  std::set<std::pair<std::string, std::string>> hits(const std::string& farm,
                                                     const std::string& query) {
    // A set drops order and merges hits with equal kind and title, so size() counts distinct
    // pairs. Checks on order or on the limit must use search() directly.
    std::set<std::pair<std::string, std::string>> found;
    // Held in a named variable because the loop walks a reference into it; looping over
    // search(...)["groups"] directly would leave that reference pointing into a destroyed
    // temporary.
    const ordered_json result = search(farm, query);
    for (const auto& group : result["groups"]) {
      for (const auto& hit : group["hits"]) {
        found.emplace(hit["kind"].get<std::string>(), hit["title"].get<std::string>());
      }
    }
    return found;
  }

  // Tells apart what hits() can't: fill() writes the same names on both farms, so only the record
  // id shows whose record was found.
  std::set<std::string> hit_ids(const std::string& farm, const std::string& query) {
    std::set<std::string> ids;
    const ordered_json result = search(farm, query);
    for (const auto& group : result["groups"]) {
      for (const auto& hit : group["hits"]) ids.insert(hit["id"]);
    }
    return ids;
  }

  std::string hill;
  std::string valley;
};

TEST(Search, FindsEveryKindByTheFieldsPeopleRemember) {
  Db db;
  const std::string invoice = db.fill(db.hill);
  struct Case {
    std::string query;
    std::string kind;
    std::string title;
  };
  // Queries may sit in the middle of a value, as 99812 does in SN-99812-X, and case is ignored.
  // Two-letter ones must match a beginning: "ab" starts Abena, and "gh" reaches Bessie through the
  // tag GH-0042, though the title shown is the name.
  const std::vector<Case> cases = {
      {"cassava", "stock", "Cassava Flour"},
      {"77q1", "stock", "Cassava Flour"},            // lot number, any case
      {"agro supp", "stock", "Cassava Flour"},       // supplier, two words
      {"20250610-00", "batch", "TOM-20250610-001"},  // part of a batch number
      {"20250610-00", "stock", "Tomatoes (Roma)"},   // the stock item carries it as its lot
      {"2025 spring", "cycle", "Tomatoes - 2025 Spring"},
      {"roma", "crop_type", "Tomatoes"},
      {"mensah", "sale", invoice},
      {invoice.substr(0, 7), "sale", invoice},
      {"owusu", "worker", "Abena Owusu"},
      {"abena@exa", "worker", "Abena Owusu"},
      {"irrigation", "task", "Repair irrigation pump"},
      {"valves", "task", "Repair irrigation pump"},
      {"gh-0042", "animal", "Bessie"},
      {"bessie", "animal", "Bessie"},
      {"99812", "equipment", "Tractor"},
      {"generator", "expense", "Diesel for generator"},
      {"shell kum", "expense", "Diesel for generator"},
      {"monthly", "expense", "Diesel for generator"},
      // Short queries match the start of a title.
      {"ab", "worker", "Abena Owusu"},
      {"gh", "animal", "Bessie"},
      {"Re", "task", "Repair irrigation pump"},
  };
  // Asks only that the expected hit is among those found, since a query may rightly find more:
  // "roma" is the crop type's variety and is also in the stock item "Tomatoes (Roma)".
  for (const Case& c : cases) {
    EXPECT_TRUE(db.hits(db.hill, c.query).count({c.kind, c.title}))
        << c.query << " should find " << c.kind << " " << c.title;
  }

  // Exactly one group also shows that the sale of this flour isn't found by the product's name,
  // only by its own fields.
  const ordered_json result = db.search(db.hill, "cassava");
  ASSERT_EQ(result["groups"].size(), 1u);
  const ordered_json& hit = result["groups"][0]["hits"][0];
  EXPECT_EQ(result["groups"][0]["label"], "Stock items");
  // The escapes are the two UTF-8 bytes of a middle dot. The space after them is needed: a hex
  // escape runs on through any hex digit that follows, so a "3" directly after B7 would become
  // part of it.
  EXPECT_EQ(hit["detail"], "Lot LOT-77Q1 \xC2\xB7 Agro Supplies Ltd \xC2\xB7 36 kg");
  EXPECT_EQ(hit["route"], "/inventory/" + hit["id"].get<std::string>());
  // Group 1, because the stock item with this batch number as its lot matches as well and its
  // group comes first. The hit is copied out, as the result it belongs to is gone at the end of
  // the statement.
  const ordered_json batch = db.search(db.hill, "TOM-2025")["groups"][1]["hits"][0];
  EXPECT_EQ(batch["kind"], "batch");
  EXPECT_EQ(batch["detail"], "Tomatoes - 2025 Spring \xC2\xB7 2025-06-10 \xC2\xB7 110 kg");
  EXPECT_EQ(batch["route"], "/trace/" + batch["id"].get<std::string>());
  // A blank query is no error; it gives the same empty group list as text that matches nothing.
  EXPECT_TRUE(db.search(db.hill, "   ")["groups"].empty());
  EXPECT_TRUE(db.search(db.hill, "nothing like this")["groups"].empty());
}

TEST(Search, NeverAnswersWithAnotherFarmsRecords) {
  Db db;
  db.fill(db.hill);
  // Fills the second farm and reads its ids from the index table itself, not through the search
  // under test. Both farms now hold records with the same texts, so every query below could match
  // on either.
  const std::set<std::string> valley_ids = [&] {
    db.fill(db.valley);
    std::set<std::string> ids;
    for (const auto& row : db.select("SELECT record_id FROM search_docs WHERE farm_id = $1",
                                     json::array({db.valley}))) {
      ids.insert(row["record_id"]);
    }
    return ids;
  }();
  // Guards against an empty pass: with few or no ids collected, the checks below would succeed
  // whatever the search returned. One fill() makes eleven records.
  ASSERT_GT(valley_ids.size(), 8u);
  // Both two-letter and longer queries are tried, so the farm limit is checked for matches on a
  // beginning and for matches anywhere.
  for (const std::string query :
       {"cassava", "tom", "mensah", "inv-", "abena", "ab", "gh", "tractor", "diesel", "roma"}) {
    const std::set<std::string> found = db.hit_ids(db.hill, query);
    // Without a hit the loop after it would have nothing to check.
    EXPECT_FALSE(found.empty()) << query;
    for (const std::string& id : found) EXPECT_FALSE(valley_ids.count(id)) << query;
  }
  EXPECT_TRUE(db.search("no-such-farm", "cassava")["groups"].empty());
}

TEST(Search, TypedTextIsPlainTextNeverSyntax) {
  Db db;
  db.fill(db.hill);
  db.call("createExpense", {{"farmId", db.hill},
                            {"expense",
                             {{"description", "Seeds 50% off_season \"Roma\" (bulk)"},
                              {"category", "seeds"},
                              {"amount", 10},
                              {"date", "2025-01-01"}}}});
  // One title holding a percent sign, an underscore, quotes and parentheses, so that each can be
  // looked for as ordinary text.
  const std::set<std::pair<std::string, std::string>> the_deal = {
      {"expense", "Seeds 50% off_season \"Roma\" (bulk)"}};
  struct Case {
    std::string query;
    std::set<std::pair<std::string, std::string>> found;
  };
  // Rows with an empty set hold text that would find records or fail if read as syntax: "%" as a
  // LIKE pattern fits everything, "cassava OR tractor" would give two records, and a lone quote
  // would be an unfinished string. "%" doesn't find the expense, since so short a query must match
  // a beginning. The last row gives its length, 7 + 1 + 5 = 13, because a string built from the
  // literal alone would stop at the NUL.
  const std::vector<Case> cases = {
      {"50%", the_deal},
      {"off_s", the_deal},
      {"\"roma\"", the_deal},  // quotes are part of the text looked for
      {"(bulk)", the_deal},
      {"%", {}},
      {"_", {}},
      {"%%%", {}},
      {"___", {}},
      {"cass*", {}},
      {"cassava OR tractor", {}},
      {"title:cassava", {}},
      {"NEAR(cassava flour)", {}},
      {"-cassava", {}},
      {"^cassava", {}},
      {"\"", {}},
      {"\"cassava", {}},
      {"' OR '1'='1", {}},
      {"'); DROP TABLE search_docs; --", {}},
      {"\\", {}},
      {std::string("cassava\0flour", 13), {{"stock", "Cassava Flour"}}},  // NUL is a space
  };
  for (const Case& c : cases) {
    std::set<std::pair<std::string, std::string>> found;
    // The error is checked apart from the result: if the search threw, found would stay empty and
    // the rows that expect nothing would still pass the comparison below.
    EXPECT_EQ(error_of([&] { found = db.hits(db.hill, c.query); }), "") << c.query;
    // Equality, not containment as in the first test, so a single extra hit fails. "\"roma\"" must
    // leave out the crop type and the tomatoes, whose Roma has no quotes around it.
    EXPECT_EQ(found, c.found) << c.query;
  }
  // Eleven records from fill() plus the expense added above. It also proves that the DROP TABLE
  // text was never run.
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM search_docs WHERE farm_id = $1",
                      json::array({db.hill}))[0]["n"],
            12);
}

TEST(Search, FollowsEveryWriteAndLimitsEachGroup) {
  Db db;
  const ordered_json worker = db.call("createWorker", {{"farmId", db.hill},
                                                       {"name", "Yaw Boateng"},
                                                       {"role", "Picker"},
                                                       {"joinDate", "2024-02-01"}});
  db.call("updateWorker", {{"workerId", worker["id"]}, {"changes", {{"name", "Yaw Asante"}}}});
  // The old name must be gone as well as the new one present; an index that only added rows would
  // fail here.
  EXPECT_TRUE(db.hits(db.hill, "boateng").empty());
  EXPECT_EQ(db.hits(db.hill, "asante").size(), 1u);
  // A status change touches no searched field and keeps the row as it is.
  const auto before =
      db.select("SELECT docid FROM search_docs WHERE record_id = $1", json::array({worker["id"]}));
  db.call("updateWorker", {{"workerId", worker["id"]}, {"changes", {{"status", "inactive"}}}});
  // Compares the docid from before and after, which would show a row that was removed and written
  // again under a new number.
  EXPECT_EQ(
      db.select("SELECT docid FROM search_docs WHERE record_id = $1", json::array({worker["id"]})),
      before);
  db.call("deleteWorker", {{"workerId", worker["id"]}});
  EXPECT_TRUE(db.hits(db.hill, "asante").empty());

  // Straight SQL, as the page's SQL bridge could send it.
  db.execute(
      "INSERT INTO workers (id, farm_id, name, role, join_date, created_at, updated_at) "
      "VALUES ('w1', $1, 'Efua Sarpong', 'Driver', '2024-01-01', 'now', 'now')",
      json::array({db.hill}));
  // No operation of the data API ran for this row, so the index can only have followed it from
  // inside the database.
  EXPECT_EQ(db.hit_ids(db.hill, "sarpong"), std::set<std::string>{"w1"});

  for (const char* title : {"Weed plot one", "Weed plot two", "Weed plot three"}) {
    db.call("createTask", {{"farmId", db.hill}, {"task", {{"title", title}}}});
  }
  // Three tasks match and the limit is 2, so the oldest, "Weed plot one", is the one left out.
  const ordered_json limited = db.search(db.hill, "weed plot", 2);
  ASSERT_EQ(limited["groups"].size(), 1u);
  const ordered_json& hits = limited["groups"][0]["hits"];
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0]["title"], "Weed plot three");  // newest first
  EXPECT_EQ(hits[1]["title"], "Weed plot two");

  // Deleting the farm takes its records, and their index rows, with it.
  db.fill(db.valley);
  // Only the permission rows are deleted by hand. The farm's other records go with the farm row,
  // and the empty result below shows that such indirect deletes reach the index too.
  db.execute("DELETE FROM farm_permissions WHERE farm_id = $1", json::array({db.valley}));
  db.execute("DELETE FROM farms WHERE id = $1", json::array({db.valley}));
  EXPECT_TRUE(
      db.select("SELECT * FROM search_docs WHERE farm_id = $1", json::array({db.valley})).empty());
}

TEST(Search, IndexIsBuiltForRecordsThatPredateItAndRebuiltWhenItDiffers) {
  Db db;
  db.fill(db.hill);
  {
    // The braces give the lease back before the search below asks for the database.
    auto lease = db.service.getDatabase();
    // Removes the index tables and one of the triggers but none of the records, which leaves a
    // database like one filled before the index existed.
    lease->exec_script(
        "DROP TRIGGER search_worker_insert; DROP TABLE search_fts; DROP TABLE search_docs;");
  }
  // A missing index must be reported; an empty result would look as if the farm had no such
  // worker.
  EXPECT_EQ(error_of([&] { db.search(db.hill, "owusu"); }),
            "Search is not available: the search index could not be built");
  {
    testing_support::LogCapture log;
    auto lease = db.service.getDatabase();
    // Has to restore the tables and also index the records already there, since no write follows
    // that could bring them in. The log capture around it shows that this happens without a
    // message.
    schema::ensure_search_index(*lease);
    EXPECT_TRUE(log.texts().empty());
  }
  EXPECT_EQ(db.hits(db.hill, "owusu").size(), 1u);
  EXPECT_EQ(db.hits(db.hill, "cassava").size(), 1u);
  EXPECT_EQ(db.hits(db.hill, "20250610").size(), 2u);  // the batch and the stock item's lot
}

TEST(Search, OperationChecksItsArguments) {
  Db db;
  db.fill(db.hill);
  // Goes through the dispatcher by the full command name, so the arguments are checked as they
  // arrive from a caller. A refusal comes back as ok == false in the reply. Without a limit the
  // call must still work.
  ipc::Reply reply =
      db.dispatcher.dispatch("plugin:data|searchFarm", {{"farmId", db.hill}, {"query", "tractor"}});
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value["groups"][0]["hits"][0]["title"], "Tractor");
  // Zero, a fraction and a negative number are each refused, not rounded or raised to a usable
  // value.
  for (const json& limit : {json(0), json(2.5), json(-1)}) {
    reply = db.dispatcher.dispatch("plugin:data|searchFarm",
                                   {{"farmId", db.hill}, {"query", "tractor"}, {"limit", limit}});
    EXPECT_FALSE(reply.ok) << limit;
  }
  // A number is not turned into the text "5"; the query has to be a string.
  reply = db.dispatcher.dispatch("plugin:data|searchFarm", {{"farmId", db.hill}, {"query", 5}});
  EXPECT_FALSE(reply.ok);
}

}  // namespace
