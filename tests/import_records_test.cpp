// Spreadsheet import on a real database: a bad row refuses the whole batch with its number and
// the create's own words, a good batch is one commit, and the dry run reports every bad row.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "data/farms/farms.h"
#include "data/imports/import_records.h"
#include "data/livestock/livestock.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

using data::ImportKind;
using testing_support::error_of;

// Each test or case builds its own Db. The constructor adds one farm owned by alice and keeps its
// id, because every import below has to name the farm its rows belong to.
struct Db : testing_support::DataApiDb {
  Db() { farm_id = data::create_farm(service, "alice", "Hill", std::nullopt, std::nullopt).id; }
  // The table name is joined into the SQL text because SQLite can bind values but not table names,
  // so pass only names written in this file.
  long long count(const std::string& table) {
    return select("SELECT COUNT(*) AS n FROM " + table).at(0)["n"].get<long long>();
  }
  std::string farm_id;
};

// Row i sits at index i - 1 and costs 10 * i, so ordering by amount gives back the sheet's order.
// No status is set, which leaves that field to the create's default.
json expenses(int count) {
  json rows = json::array();
  for (int i = 1; i <= count; ++i) {
    rows.push_back({{"description", "Feed " + std::to_string(i)},
                    {"category", "Feed"},
                    {"amount", 10 * i},
                    {"date", "2026-03-02"}});
  }
  return rows;
}

// Tags run GT-001, GT-002 and so on. The zero padding makes text order equal number order up to
// 999, which the descending query on tag_number relies on.
json goats(int count) {
  json rows = json::array();
  for (int i = 1; i <= count; ++i) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "GT-%03d", i);
    rows.push_back({{"type", "Goat"}, {"tag_number", tag}});
  }
  return rows;
}

TEST(ImportRecords, OneBadRowRefusesTheWholeBatchNamingTheRow) {
  struct Case {
    const char* what;
    ImportKind kind;
    const char* table;
    json rows;
    const char* error;
  };
  // Rows are counted from 1 in messages, so index 6 is row 7. Six good rows come before it and
  // would raise the count if they were kept.
  json bad_date = expenses(9);
  bad_date[6]["date"] = "2026-02-30";
  json bad_status = expenses(3);
  bad_status[2]["status"] = "someday";
  // goats(4) gives GT-002 to index 1, and index 3 now repeats it. The later holder, row 4, is the
  // one the message names.
  json tag_twice = goats(4);
  tag_twice[3]["tag_number"] = "GT-002";
  // OLD-1 is not in the sheet twice. It clashes with the goat that the loop below creates before
  // the import.
  json tag_taken = goats(3);
  tag_taken[1]["tag_number"] = "OLD-1";
  // The second worker's name is only spaces, so it counts as missing. The joinDate is empty as
  // well, yet the name is what the message must report.
  const json workers =
      json::array({{{"name", "Ann"}, {"role", "Picker"}, {"joinDate", "2026-01-05"}},
                   {{"name", "  "}, {"role", "Picker"}, {"joinDate", ""}}});
  const json crop_types =
      json::array({{{"name", "Maize"}, {"yield_unit", "kg"}, {"area_unit", "acres"}},
                   {{"name", ""}, {"yield_unit", "kg"}, {"area_unit", "acres"}}});
  // The second row also lacks product_type and unit, but the expected message is about quantity,
  // whose text cannot be read as a number.
  const json items = json::array({{{"product_name", "Seed"},
                                   {"product_type", "raw_material"},
                                   {"quantity", 3},
                                   {"unit", "kg"}},
                                  {{"product_name", "Hoe"}, {"quantity", "many"}}});
  const json equipment =
      json::array({{{"name", "Tractor"}, {"type", "Vehicle"}, {"colour", "red"}}});
  const Case cases[] = {
      {"impossible date", ImportKind::kExpenses, "expenses", bad_date,
       "Row 7: invalid value for date: expected a real calendar date (YYYY-MM-DD)"},
      {"value outside the set", ImportKind::kExpenses, "expenses", bad_status,
       "Row 3: invalid value for status: expected one of paid, pending, overdue"},
      {"tag used twice in the file", ImportKind::kLivestock, "livestocks", tag_twice,
       "Row 4: Tag GT-002 is already in use"},
      {"tag the farm already uses", ImportKind::kLivestock, "livestocks", tag_taken,
       "Row 2: Tag OLD-1 is already in use"},
      {"blank worker name", ImportKind::kWorkers, "workers", workers, "Row 2: Name is required"},
      {"blank crop type name", ImportKind::kCropTypes, "crop_types", crop_types,
       "Row 2: Crop type name is required"},
      {"quantity not a number", ImportKind::kInventory, "inventory", items,
       "Row 2: invalid value for quantity: expected a number"},
      {"column the table requires", ImportKind::kCropTypes, "crop_types",
       json::array({{{"name", "Beans"}}}), "Row 1: yield_unit is required"},
      {"field that is no column", ImportKind::kEquipment, "equipment", equipment,
       "Row 1: unknown field \"colour\" for equipment"},
      {"row that is no record", ImportKind::kExpenses, "expenses", json::array({json::array()}),
       "Row 1: invalid row: expected an object"},
  };
  for (const Case& c : cases) {
    Db db;
    // This goat makes the livestock count start at 1, so the count is read after it and compared,
    // not assumed to be zero.
    data::create_livestock(db.service, db.farm_id, {{"type", "Goat"}, {"tag_number", "OLD-1"}});
    const long long before = db.count(c.table);
    // The last argument is the dry-run flag. With false the import really tries to store, so an
    // unchanged count below means the good rows went back too.
    EXPECT_EQ(
        error_of([&] { data::import_records(db.service, db.farm_id, c.kind, c.rows, false); }),
        c.error)
        << c.what;
    EXPECT_EQ(db.count(c.table), before) << c.what;
  }
}

// SQLite calls this as a transaction is about to commit. It must return 0: any other value turns
// the commit into a rollback.
int count_commit(void* commits) {
  ++*static_cast<int*>(commits);
  return 0;
}

TEST(ImportRecords, GoodBatchIsStoredInOneCommitThroughTheCall) {
  Db db;
  int commits = 0;
  {
    // The hook belongs to the connection behind this lease. The block ends the lease before the
    // import asks the service for the database itself.
    auto lease = db.service.getDatabase();
    sqlite3_commit_hook(lease->handle(), count_commit, &commits);
  }
  const ordered_json result = db.call(
      "importRecords", {{"farmId", db.farm_id}, {"kind", "expenses"}, {"rows", expenses(50)}});
  // The hook holds the address of a local int. It is removed here so that later commits, such as
  // the livestock import below, neither change the count nor write to it after it is gone.
  sqlite3_commit_hook(db.service.getDatabase()->handle(), nullptr, nullptr);
  EXPECT_EQ(result, ordered_json({{"created", 50}}));
  // Fifty rows with one commit means the rows share a transaction; a commit for each create would
  // give 50.
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(db.count("expenses"), 50);
  const ordered_json stored =
      db.select("SELECT description, status, farm_id FROM expenses ORDER BY amount LIMIT 1");
  EXPECT_EQ(stored.at(0)["description"], "Feed 1");
  EXPECT_EQ(stored.at(0)["status"], "paid");  // the create's own default

  json herd = goats(30);
  EXPECT_EQ(db.call("importRecords",
                    {{"farmId", db.farm_id}, {"kind", "livestock"}, {"rows", herd}})["created"],
            30);
  EXPECT_EQ(db.select("SELECT tag_number FROM livestocks ORDER BY tag_number DESC LIMIT 1")
                .at(0)["tag_number"],
            "GT-030");
}

TEST(ImportRecords, DryRunReportsEveryBadRowAndStoresNothing) {
  Db db;
  json rows = goats(5);
  // The day exists, but the form is not YYYY-MM-DD, so row 2 is refused with the same message as
  // an impossible date.
  rows[1]["birth_date"] = "31/12/2025";
  // Row 4 repeats the tag of row 1. The dry run has to notice this although neither goat is stored
  // when it ends.
  rows[3]["tag_number"] = "GT-001";
  const ordered_json result =
      data::import_records(db.service, db.farm_id, ImportKind::kLivestock, rows, true);
  // Five rows less the two bad ones. Unlike the real import, the dry run does not stop at row 2
  // but goes on to report row 4.
  EXPECT_EQ(result["valid"], 3);
  ASSERT_EQ(result["errors"].size(), 2u);
  EXPECT_EQ(result["errors"][0]["row"], 2);
  EXPECT_EQ(result["errors"][0]["message"],
            "Row 2: invalid value for birth_date: expected a real calendar date (YYYY-MM-DD)");
  EXPECT_EQ(result["errors"][1]["message"], "Row 4: Tag GT-001 is already in use");
  EXPECT_EQ(db.count("livestocks"), 0);
}

TEST(ImportRecords, TheGoodRowsCanBeStoredWithoutTheRefusedOnes) {
  Db db;
  int commits = 0;
  {
    auto lease = db.service.getDatabase();
    sqlite3_commit_hook(lease->handle(), count_commit, &commits);
  }
  json rows = expenses(6);
  rows[1]["date"] = "2026-02-30";
  // Indexes 1 and 4 are rows 2 and 5. Errors keep the sheet's numbering even though the rows
  // around them are stored.
  rows[4]["amount"] = -3;
  const ordered_json result = db.call(
      "importRecords",
      {{"farmId", db.farm_id}, {"kind", "expenses"}, {"rows", rows}, {"skipInvalid", true}});
  sqlite3_commit_hook(db.service.getDatabase()->handle(), nullptr, nullptr);
  EXPECT_EQ(result["created"], 4);
  ASSERT_EQ(result["errors"].size(), 2u);
  EXPECT_EQ(result["errors"][0]["row"], 2);
  EXPECT_EQ(result["errors"][1]["row"], 5);
  EXPECT_EQ(commits, 1);
  // The amounts left are 10, 30, 40 and 60, so this order shows exactly which rows were kept.
  EXPECT_EQ(db.select("SELECT description FROM expenses ORDER BY amount"),
            json::parse(R"([{"description": "Feed 1"}, {"description": "Feed 3"},
                            {"description": "Feed 4"}, {"description": "Feed 6"}])"));
}

TEST(ImportRecords, ASheetSentInPartsIsImportedByOneCallInOneCommit) {
  Db db;
  // Sends one part of a sheet. An empty stage_id leaves stageId out, which begins a new stage. It
  // uses dispatch and returns the whole reply, so a test can read a refusal as well as a value.
  auto part = [&](const json& rows, const std::string& stage_id, const std::string& farm,
                  const char* kind = "expenses") {
    json args = {{"farmId", farm}, {"kind", kind}, {"rows", rows}, {"stage", "add"}};
    if (!stage_id.empty()) args["stageId"] = stage_id;
    return db.dispatcher.dispatch("plugin:data|importRecords", args);
  };
  const ipc::Reply first = part(expenses(3), "", db.farm_id);
  ASSERT_TRUE(first.ok) << first.error;
  const std::string stage = first.value["stageId"].get<std::string>();
  const ipc::Reply second = part(expenses(4), stage, db.farm_id);
  ASSERT_TRUE(second.ok) << second.error;
  // The answer is the running total, 3 + 4, not the size of the latest part.
  EXPECT_EQ(second.value["staged"], 7);
  EXPECT_EQ(db.count("expenses"), 0);  // staging stores nothing

  // A stage answers only to the farm and kind that began it.
  const std::string other_farm =
      data::create_farm(db.service, "alice", "Vale", std::nullopt, std::nullopt).id;
  const char* gone = "The rows sent for this import are no longer held; start the import again";
  // The other farm has the same owner, and is still refused. Neither refusal spends the stage or
  // adds its row, since the final import creates 8.
  EXPECT_EQ(part(expenses(1), stage, other_farm).error, gone);
  EXPECT_EQ(part(expenses(1), stage, db.farm_id, "workers").error, gone);

  int commits = 0;
  {
    auto lease = db.service.getDatabase();
    sqlite3_commit_hook(lease->handle(), count_commit, &commits);
  }
  // Without a "stage" field the call imports instead of adding. Its own row joins those held: 3 +
  // 4 + 1 = 8.
  const ordered_json result = db.call(
      "importRecords",
      {{"farmId", db.farm_id}, {"kind", "expenses"}, {"rows", expenses(1)}, {"stageId", stage}});
  sqlite3_commit_hook(db.service.getDatabase()->handle(), nullptr, nullptr);
  EXPECT_EQ(result["created"], 8);
  EXPECT_EQ(commits, 1);
  // The stage is spent.
  const ipc::Reply again = db.dispatcher.dispatch(
      "plugin:data|importRecords",
      {{"farmId", db.farm_id}, {"kind", "expenses"}, {"rows", json::array()}, {"stageId", stage}});
  EXPECT_EQ(again.error, gone);

  // A bad staged row refuses the whole sheet, numbered in the sheet.
  json bad = expenses(3);
  bad[2]["date"] = "soon";
  const std::string stage2 = part(expenses(2), "", db.farm_id).value["stageId"];
  // The part with the bad date is accepted, because rows are judged when the sheet is imported and
  // not when they are staged.
  ASSERT_TRUE(part(bad, stage2, db.farm_id).ok);
  const ipc::Reply refused = db.dispatcher.dispatch(
      "plugin:data|importRecords",
      {{"farmId", db.farm_id}, {"kind", "expenses"}, {"rows", json::array()}, {"stageId", stage2}});
  // The first part held 2 rows and the bad one is third in the second part, hence row 5.
  EXPECT_EQ(refused.error,
            "Row 5: invalid value for date: expected a real calendar date (YYYY-MM-DD)");
  EXPECT_EQ(db.count("expenses"), 8);
}

// The rows are empty, so the kind is the only thing left to refuse, and it comes back as an error
// reply.
TEST(ImportRecords, RefusesAnUnknownKind) {
  Db db;
  const ipc::Reply reply =
      db.dispatcher.dispatch("plugin:data|importRecords",
                             {{"farmId", db.farm_id}, {"kind", "sales"}, {"rows", json::array()}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "unknown import kind \"sales\"");
}

}  // namespace
