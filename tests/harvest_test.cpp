// Harvests on a real database: marking a cycle harvested, batch numbers per cycle and day, the
// unprocessed check, and processing a harvest into stock as one all-or-nothing operation.
#include <gtest/gtest.h>

#include <string>

#include "core/dispatcher.h"
#include "data/crops/crop_cycles.h"
#include "data/crops/crop_types.h"
#include "data/crops/harvest_batches.h"
#include "data/crops/harvest_processing.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing_support::error_of;

// Each test starts from one user, one farm, one tomato crop type and one planted cycle, with the
// batch and processing calls registered on a dispatcher. Some tests call the data functions
// directly and others go through the dispatcher, as the page would, and both work on the same
// database. The usual path is to harvest a cycle, process the harvest into a batch, an optional
// repackaging run, a stock item and a movement, then read back the rows. process_args() supplies a
// complete valid request that tests change one field at a time.
struct Db : testing_support::DataDb {
  Db() {
    add_user("alice", "Alice");
    farm_id = data::create_farm(service, "alice", "Hill", std::nullopt, std::nullopt, "crop").id;
    crop_type = data::create_crop_type(
        service, farm_id,
        {{"name", "Tomatoes"}, {"variety", "Roma"}, {"yield_unit", "kg"}, {"area_unit", "acres"}});
    cycle = start("Tomatoes - 2025 Spring");
    data::register_harvest_batches_api(dispatcher, service);
    data::register_harvest_processing_api(dispatcher, service);
  }
  // All cycles share the crop type and planting date and differ only in name, so a test can add
  // further cycles without touching the one in `cycle`.
  ordered_json start(const std::string& name) {
    return data::start_crop_cycle(service, crop_type, farm_id,
                                  {{"cycle_name", name}, {"planting_date", "2025-03-01"}},
                                  json::array());
  }
  // The table name is pasted into the SQL text, so pass only fixed names. COUNT(*) gives one row
  // even for an empty table, which is why at(0) finds one.
  std::size_t count(const std::string& table) {
    return select("SELECT COUNT(*) AS n FROM " + table).at(0)["n"].get<std::size_t>();
  }
  // The harvest goes into 5 kg bags, so kHarvest's 110 kg makes 110 / 5 = 22 packages. The nested
  // braces become JSON objects only where each element is a pair starting with a string; the two
  // sales channels are plain strings and so stay an array.
  json process_args(const json& harvest) {
    return {{"farmId", farm_id},
            {"cycle", cycle},
            {"harvest", harvest},
            {"productName", "Tomatoes (Roma)"},
            {"classification", "finished_goods"},
            {"salesChannels", {"restaurant", "online"}},
            {"unitCost", 4},
            {"location", "Cold room"},
            {"shelfLifeDays", 30},
            {"minStockLevel", nullptr},
            {"reorderPoint", 5},
            {"notes", "first pick"},
            {"repackaging",
             {{"package_size", 5},
              {"package_unit", "kg"},
              {"packaging_type", "bags"},
              {"packaging_material", "jute"}}}};
  }

  std::string farm_id;
  ordered_json crop_type;
  ordered_json cycle;
  ipc::Dispatcher dispatcher;
};

// The quantity divides evenly by the package size in process_args(). The empty notes are
// deliberate: they are expected to be stored as null.
const json kHarvest = {{"quantity", 110},
                       {"unit", "kg"},
                       {"quality_grade", "good"},
                       {"harvest_date", "2025-06-10"},
                       {"notes", ""}};

TEST(Harvest, MarksTheCycleHarvestedInOneStep) {
  Db db;
  // The capture has to be in place before the harvest, or the message counted below would be
  // missed.
  testing_support::LogCapture log;
  ordered_json harvested = data::harvest_crop_cycle(db.service, db.cycle["id"], "2025-06-10", 110);
  EXPECT_EQ(harvested["status"], "harvested");
  EXPECT_EQ(harvested["actual_harvest_date"], "2025-06-10");
  EXPECT_EQ(harvested["yield_actual"], 110);
  EXPECT_EQ(harvested["yield_unit"], "kg");
  EXPECT_EQ(log.count("Harvest record creation skipped - schema transition in progress"), 1u);

  // The refusals work on a second cycle, because the first is already harvested and could not show
  // that a refused call leaves the status alone.
  const ordered_json other = db.start("Other");
  struct Refusal {
    std::string cycle_id;
    std::optional<std::string> date;
    std::optional<double> yield;
    std::string error;
  };
  // A missing yield and a yield of 0 share one message. The last row has valid values and an
  // unknown id, so only the lookup can fail.
  const Refusal refusals[] = {
      {other["id"], std::nullopt, 5, "Harvest date is required"},
      {other["id"], "2025-06-10", std::nullopt,
       "Actual yield is required and must be greater than 0"},
      {other["id"], "2025-06-10", 0, "Actual yield is required and must be greater than 0"},
      {other["id"], "10/06/2025", 5, "Invalid harvest date: 10/06/2025"},
      {"gone", "2025-06-10", 5, "Crop cycle not found"},
  };
  for (const Refusal& refusal : refusals) {
    EXPECT_EQ(error_of([&] {
                data::harvest_crop_cycle(db.service, refusal.cycle_id, refusal.date, refusal.yield);
              }),
              refusal.error);
  }
  // After all the refusals the cycle is still planted, so none of them wrote a status before
  // failing.
  EXPECT_EQ(data::get_crop_cycle(db.service, other["id"])["status"], "planted");
}

TEST(Harvest, YieldInAnotherUnitIsConvertedIntoTheCyclesUnitOrRefused) {
  Db db;
  struct Case {
    double yield;
    std::string unit;
    json stored;  // yield_actual in the cycle's kg, or null when refused
    std::string error;
  };
  // 0.5 tons is 0.5 × 1000 = 500 kg and 500 g is 500 / 1000 = 0.5 kg. The comparison with the
  // stored value is exact, so the pounds must come out as 1 and not a hair under it. Crates and
  // bushels are not weights, so no factor to kg exists for them.
  const Case cases[] = {
      {0.5, "tons", 500, ""},
      {500, "g", 0.5, ""},
      {2.2046226218, "lbs", 1, ""},
      {12.5, "kg", 12.5, ""},
      {3, "crates", nullptr, "Cannot compare crates with kg: harvest in a unit of weight"},
      {3, "bushels", nullptr, "Cannot compare bushels with kg: harvest in a unit of weight"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    // A new cycle for each unit keeps the yields from adding up across cases.
    const ordered_json cycle = db.start("In " + c.unit);
    ipc::Reply reply =
        db.dispatcher.dispatch("plugin:data|harvestCropCycle", {{"cycleId", cycle["id"]},
                                                                {"harvestDate", "2025-06-10"},
                                                                {"actualYield", c.yield},
                                                                {"unit", c.unit}});
    // An accepted case expects an empty error, so this one check covers both outcomes.
    EXPECT_EQ(reply.error, c.error);
    const ordered_json stored = data::get_crop_cycle(db.service, cycle["id"]);
    // For a refused unit the expected value is null: the cycle must keep no yield at all, not the
    // unconverted number.
    EXPECT_EQ(stored["yield_actual"], c.stored);
    EXPECT_EQ(stored["yield_unit"], "kg");
    EXPECT_EQ(stored["status"], c.stored.is_null() ? "planted" : "harvested");
  }
}

TEST(Harvest, PickingsAddUpUntilTheLastOneClosesTheCycle) {
  Db db;
  // Processing takes the batch prefix from the cycle's name, so the copy sent with each picking
  // carries "Tomatoes" and gives TOM.
  json cycle = db.cycle;
  cycle["name"] = "Tomatoes";
  struct Picking {
    double yield;
    const char* unit;
    json last;  // absent means the default, the last picking
    double total_kg;
    const char* status;
    const char* batch;
  };
  // The totals run in the cycle's kg whatever unit was picked: 40, then 40 + 0.5 = 40.5, then 40.5
  // + 100 = 140.5. Only the third row leaves `last` null, and it is the one that closes the cycle.
  const Picking pickings[] = {
      {40, "kg", false, 40, "planted", "TOM-20250610-001"},
      {500, "g", false, 40.5, "planted", "TOM-20250610-002"},
      {0.1, "tons", nullptr, 140.5, "harvested", "TOM-20250610-003"},
  };
  for (const Picking& p : pickings) {
    SCOPED_TRACE(p.batch);
    json args = {{"cycleId", db.cycle["id"]},
                 {"harvestDate", "2025-06-10"},
                 {"actualYield", p.yield},
                 {"unit", p.unit}};
    // The argument is left out, not sent as null, so the third picking tests the default.
    if (!p.last.is_null()) args["lastPicking"] = p.last;
    ipc::Reply harvested = db.dispatcher.dispatch("plugin:data|harvestCropCycle", args);
    ASSERT_TRUE(harvested.ok) << harvested.error;
    EXPECT_EQ(harvested.value["yield_actual"], p.total_kg);
    EXPECT_EQ(harvested.value["status"], p.status);
    // The closing date is the last picking's; earlier ones leave it empty.
    EXPECT_EQ(harvested.value["actual_harvest_date"].is_null(), p.last == false);

    // Each picking is processed at once with its own quantity and unit, not with the running
    // total. This also shows that a cycle still marked planted can be processed.
    json process =
        db.process_args({{"quantity", p.yield}, {"unit", p.unit}, {"harvest_date", "2025-06-10"}});
    process["cycle"] = cycle;
    process["repackaging"] = nullptr;
    ipc::Reply processed = db.dispatcher.dispatch("plugin:data|processHarvest", process);
    ASSERT_TRUE(processed.ok) << processed.error;
    EXPECT_EQ(processed.value["batch"]["batch_number"], p.batch);
  }
  // One batch per picking: adding up the yield on the cycle must not merge the batches.
  EXPECT_EQ(db.count("harvest_batches"), 3u);
  // The cycle is already closed by now, yet the error is about the argument's type, so a wrong
  // type is reported ahead of anything about the cycle.
  EXPECT_EQ(db.dispatcher
                .dispatch("plugin:data|harvestCropCycle", {{"cycleId", db.cycle["id"]},
                                                           {"harvestDate", "2025-06-10"},
                                                           {"actualYield", 1},
                                                           {"lastPicking", "no"}})
                .error,
            "invalid args `lastPicking` for command `plugin:data|harvestCropCycle`: expected a "
            "boolean");
}

TEST(Harvest, BatchNumbersCountPerCycleAndDay) {
  Db db;
  const ordered_json second_cycle = db.start("Tomatoes again");
  const data::Harvest harvest = data::harvest_from_json(kHarvest);
  // Only this copy gets the name; the id inside stays that of the stored cycle, and batches are
  // counted under that id.
  json named = db.cycle;
  named["name"] = "Tomatoes";

  EXPECT_EQ(data::next_batch_number(db.service, named, "2025-06-10"), "TOM-20250610-001");
  // Storing 001 is what makes the next number for this cycle and day 002. The following day starts
  // at 001 again.
  data::create_harvest_batch(db.service, db.cycle["id"], "TOM-20250610-001", harvest);
  EXPECT_EQ(data::next_batch_number(db.service, named, "2025-06-10"), "TOM-20250610-002");
  EXPECT_EQ(data::next_batch_number(db.service, named, "2025-06-11"), "TOM-20250611-001");
  json other = second_cycle;
  other["name"] = "Tomatoes";
  // The second cycle also gets 001 for the same crop and day, so a batch number is unique only
  // within its cycle. Don't use it alone as a key.
  EXPECT_EQ(data::next_batch_number(db.service, other, "2025-06-10"), "TOM-20250610-001");

  // The prefix is the first three characters, not bytes: "木薯" has two characters in six bytes and
  // is kept whole, and the leading space of " yam" counts as one. A null or empty name falls back
  // to CRP. "ß" has no single upper-case letter in common use, so it stays and the prefix keeps
  // its length.
  struct Prefix {
    json name;
    std::string prefix;
  };
  // Beyond ASCII the letters are upper-cased too; signs without a case stay as they are.
  const Prefix prefixes[] = {{"Ok", "OK"},        {"", "CRP"},        {nullptr, "CRP"},
                             {"1st crop", "1ST"}, {" yam", " YA"},    {"éclair", "ÉCL"},
                             {"épinard", "ÉPI"},  {"łódź", "ŁÓD"},    {"œillet", "ŒIL"},
                             {"ıspanak", "ISP"},  {"ñame", "ÑAM"},    {"straße", "STR"},
                             {"ßa", "ßA"},        {"капуста", "КАП"}, {"ντομάτα", "ΝΤΟ"},
                             {"木薯", "木薯"},    {"ÿes", "ŸES"},     {"Ärtor", "ÄRT"}};
  for (const Prefix& p : prefixes) {
    json cycle = db.cycle;
    cycle["name"] = p.name;
    // The date goes in without its dashes, so 2025-01-02 becomes 20250102.
    EXPECT_EQ(data::next_batch_number(db.service, cycle, "2025-01-02"), p.prefix + "-20250102-001");
  }
}

TEST(Harvest, ProcessingStoresBatchRunItemAndMovementTogether) {
  Db db;
  data::harvest_crop_cycle(db.service, db.cycle["id"], "2025-06-10", 110);
  // Harvesting alone links no stock; the count changes only once the harvest is processed.
  EXPECT_EQ(data::count_linked_stock(db.service, db.cycle["id"]), 0);

  json cycle = db.cycle;
  cycle["name"] = "Tomatoes";
  json args = db.process_args(kHarvest);
  args["cycle"] = cycle;
  ipc::Reply processed = db.dispatcher.dispatch("plugin:data|processHarvest", args);
  ASSERT_TRUE(processed.ok) << processed.error;
  // These references point into `processed`, so it must stay alive and unchanged while they are
  // used. The second run below therefore gets a reply variable of its own.
  const ordered_json& batch = processed.value["batch"];
  const ordered_json& item = processed.value["inventoryItem"];
  const ordered_json& run = processed.value["repackaging"];
  EXPECT_EQ(batch["batch_number"], "TOM-20250610-001");
  EXPECT_EQ(batch["quantity"], 110);
  EXPECT_EQ(batch["quality_grade"], "good");
  // kHarvest sends an empty string here, which is stored as null.
  EXPECT_TRUE(batch["notes"].is_null());
  EXPECT_EQ(run["harvest_batch_id"], batch["id"]);
  EXPECT_EQ(run["original_quantity"], 110);
  EXPECT_EQ(run["repackaging_date"], "2025-06-10");
  // 110 kg in packages of 5 kg gives 110 / 5 = 22. The item below therefore counts 22 packages,
  // while the batch keeps the 110 kg.
  EXPECT_EQ(run["total_packages"], 22);
  EXPECT_EQ(item["harvest_batch_id"], batch["id"]);
  EXPECT_EQ(item["crop_cycle_id"], db.cycle["id"]);
  EXPECT_EQ(item["batch_lot_number"], "TOM-20250610-001");
  EXPECT_EQ(item["quantity"], 22);
  EXPECT_EQ(item["unit"], "packages");
  // The 30 days of shelf life count from the harvest date: 20 days reach June 30 and 10 more reach
  // July 10.
  EXPECT_EQ(item["expiry_date"], "2025-07-10");
  EXPECT_EQ(item["reorder_point"], 5);
  // The channels are stored as JSON text, so the comparison is with a string and not an array.
  EXPECT_EQ(item["sales_channels"], R"(["restaurant","online"])");
  EXPECT_EQ(item["notes"], "first pick");
  const ordered_json movements = db.select("SELECT * FROM inventory_movements");
  ASSERT_EQ(movements.size(), 1u);
  // When there is a repackaging run, the movement points to that run and not to the batch.
  EXPECT_EQ(movements[0]["reference_type"], "repackaging");
  EXPECT_EQ(movements[0]["reference_id"], run["id"]);
  EXPECT_EQ(movements[0]["reason"], "Repackaged harvest from 110 kg");

  // Processed: the cycle has stock linked, and a second harvest of the day numbers 002.
  EXPECT_EQ(data::count_linked_stock(db.service, db.cycle["id"]), 1);
  // The channel must give the same count as the direct call above.
  ipc::Reply counted =
      db.dispatcher.dispatch("plugin:data|countLinkedStock", {{"cycleId", db.cycle["id"]}});
  EXPECT_EQ(counted.value, 1);
  // With no repackaging the stock item keeps the harvest's own unit, kg, and the reply carries
  // null for the run.
  args["repackaging"] = nullptr;
  ipc::Reply again = db.dispatcher.dispatch("plugin:data|processHarvest", args);
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(again.value["batch"]["batch_number"], "TOM-20250610-002");
  EXPECT_TRUE(again.value["repackaging"].is_null());
  EXPECT_EQ(again.value["inventoryItem"]["unit"], "kg");
}

TEST(Harvest, FailedProcessingStoresNothing) {
  Db db;
  data::harvest_crop_cycle(db.service, db.cycle["id"], "2025-06-10", 110);
  // Each request below is valid except for one field, so the error can come only from that field.
  json unknown = db.process_args(kHarvest);
  unknown["cycle"]["id"] = "gone";
  json other_farm = db.process_args(kHarvest);
  // The cycle exists but belongs to a different farm. The expected message is the same as for an
  // unknown id, so the reply does not reveal that the cycle exists.
  other_farm["farmId"] = "elsewhere";
  json bad_package = db.process_args(kHarvest);
  bad_package["repackaging"]["package_size"] = 0;
  json empty_harvest = db.process_args(kHarvest);
  empty_harvest["harvest"]["quantity"] = 0;  // nothing to divide into packages
  json no_date = db.process_args(kHarvest);
  // An empty date counts as missing and gets the same message as a missing one.
  no_date["harvest"]["harvest_date"] = "";

  struct Case {
    const char* what;
    json args;
    std::string error;
  };
  const Case cases[] = {
      {"unknown cycle", unknown, "Crop cycle not found"},
      {"cycle of another farm", other_farm, "Crop cycle not found"},
      {"package size 0", bad_package, "Package size must be greater than 0"},
      {"empty harvest", empty_harvest, "A harvest must be above 0 to be repackaged"},
      {"no harvest date", no_date, "Harvest date is required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ipc::Reply reply = db.dispatcher.dispatch("plugin:data|processHarvest", c.args);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, c.error);
  }
  // A failure at the very last write takes the batch, run and item back with it.
  db.execute(
      "CREATE TRIGGER refuse_movement BEFORE INSERT ON inventory_movements "
      "BEGIN SELECT RAISE(ABORT, 'movement refused'); END");
  // The request itself is valid, so only the trigger can stop it. The check looks for the
  // trigger's text inside the error because the database layer may add words around it.
  ipc::Reply late = db.dispatcher.dispatch("plugin:data|processHarvest", db.process_args(kHarvest));
  EXPECT_NE(late.error.find("movement refused"), std::string::npos) << late.error;
  // The trigger has to go before the retry, or that would be refused too.
  db.execute("DROP TRIGGER refuse_movement");

  // One look at all four tables covers the refused requests and the late failure together, since a
  // row left by any of them would show here.
  for (const char* table : {"harvest_batches", "repackaging", "inventory", "inventory_movements"}) {
    EXPECT_EQ(db.count(table), 0u) << table;
  }
  // The retry after the failures is the cycle's first batch of the day.
  ipc::Reply retried =
      db.dispatcher.dispatch("plugin:data|processHarvest", db.process_args(kHarvest));
  ASSERT_TRUE(retried.ok) << retried.error;
  // A batch that was rolled back does not use up its number, so the retry gets 001 and not 002.
  EXPECT_EQ(retried.value["batch"]["batch_number"], "TOM-20250610-001");
}

TEST(Harvest, CallChannelSingleSteps) {
  Db db;
  ipc::Reply name = db.dispatcher.dispatch("plugin:data|lookupCropTypeName",
                                           {{"cropTypeId", db.crop_type["id"]}});
  EXPECT_EQ(name.value, "Tomatoes");
  name = db.dispatcher.dispatch("plugin:data|lookupCropTypeName", {{"cropTypeId", "gone"}});
  // An unknown crop type is an answer of null, not an error, so callers must check the value as
  // well as `ok`.
  EXPECT_TRUE(name.ok && name.value.is_null());

  ipc::Reply created = db.dispatcher.dispatch(
      "plugin:data|createHarvestBatch",
      {{"cycleId", db.cycle["id"]}, {"batchNumber", "TOM-20250610-001"}, {"harvest", kHarvest}});
  ASSERT_TRUE(created.ok) << created.error;
  // This call returns only the new batch's id, unlike processHarvest, which returns whole rows.
  EXPECT_TRUE(created.value.is_string());
  json bad = kHarvest;
  bad["quality_grade"] = "superb";
  // The grade is checked when the batch is created, and the error quotes the refused value.
  ipc::Reply refused =
      db.dispatcher.dispatch("plugin:data|createHarvestBatch",
                             {{"cycleId", db.cycle["id"]}, {"batchNumber", "X"}, {"harvest", bad}});
  EXPECT_EQ(refused.error, "Invalid quality grade: superb");

  ipc::Reply harvested = db.dispatcher.dispatch(
      "plugin:data|harvestCropCycle",
      {{"cycleId", db.cycle["id"]}, {"harvestDate", "2025-06-10"}, {"actualYield", 90}});
  ASSERT_TRUE(harvested.ok) << harvested.error;
  EXPECT_EQ(harvested.value["status"], "harvested");
  // The batch created above already holds 001 for this cycle and day, although no stock was made
  // from it, so the next number is 002.
  ipc::Reply numbered = db.dispatcher.dispatch(
      "plugin:data|nextBatchNumber", {{"cycle", harvested.value}, {"harvestDate", "2025-06-10"}});
  EXPECT_EQ(numbered.value, "TOM-20250610-002");  // stored name "Tomatoes"
}

}  // namespace
