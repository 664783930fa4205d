// The farm-wide unprocessed-harvest check: one call answers for every cycle card, and it agrees
// with the per-cycle count it replaces.
#include <gtest/gtest.h>

#include <string>

#include "core/dispatcher.h"
#include "data/crops/crop_cycles.h"
#include "data/crops/crop_types.h"
#include "data/crops/harvest_batches.h"
#include "data/crops/harvest_processing.h"
#include "data/crops/harvest_status.h"
#include "data/crops/repackaging.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "data/stock/inventory.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Each test builds its own Db, whose constructor seeds one user with two crop farms and registers
// the status call on a dispatcher. cycle() then adds planted or harvested cycles, and process()
// turns a harvest into stock. That moves a cycle out of the waiting list, which the tests read
// back through unprocessed() or the dispatcher.
struct Db : testing_support::DataDb {
  Db() {
    add_user("alice", "Alice");
    farm = data::create_farm(service, "alice", "Hill", std::nullopt, std::nullopt, "crop").id;
    other_farm = data::create_farm(service, "alice", "Vale", std::nullopt, std::nullopt, "crop").id;
    data::register_harvest_status_api(dispatcher, service);
  }
  // Each cycle gets a crop type of its own, named like the cycle. The dates and the 40 kg yield
  // are the same for every harvested cycle.
  std::string cycle(const std::string& farm_id, const std::string& name, bool harvested) {
    const auto type = data::create_crop_type(
        service, farm_id, {{"name", name}, {"yield_unit", "kg"}, {"area_unit", "acres"}});
    const auto cycle = data::start_crop_cycle(
        service, type, farm_id, {{"cycle_name", name}, {"planting_date", "2025-03-01"}},
        json::array());
    const std::string id = cycle["id"];
    if (harvested) data::harvest_crop_cycle(service, id, "2025-06-10", 40);
    return id;
  }
  // Stores for `farm` only, so pass cycles of that farm. The 40 kg matches what cycle() harvests,
  // and the returned item id lets a test delete the stock again.
  std::string process(const std::string& cycle_id) {
    data::HarvestStock stock;
    stock.product_name = "Stock";
    stock.classification = "finished_goods";
    const auto stored =
        data::process_harvest(service, farm, {{"id", cycle_id}, {"name", "Crop"}},
                              {40, "kg", std::nullopt, "2025-06-10", std::nullopt}, stock);
    return stored["inventoryItem"]["id"];
  }
  ordered_json unprocessed(const std::string& farm_id) {
    return data::get_unprocessed_harvest_cycles(service, farm_id);
  }

  std::string farm;
  std::string other_farm;
  ipc::Dispatcher dispatcher;
};

TEST(UnprocessedHarvests, ListsHarvestedCyclesWithoutStockNewestFirst) {
  Db db;
  const std::string waiting = db.cycle(db.farm, "Tomato", true);
  const std::string processed = db.cycle(db.farm, "Maize", true);
  db.cycle(db.farm, "Okra", false);
  const std::string later = db.cycle(db.farm, "Pepper", true);
  const std::string elsewhere = db.cycle(db.other_farm, "Yam", true);
  db.process(processed);

  // Maize has stock and Okra was not harvested, so both are left out. Pepper and Tomato share
  // their planting and harvest dates, so those dates cannot decide the order expected here.
  EXPECT_EQ(db.unprocessed(db.farm), json::array({later, waiting}));
  EXPECT_EQ(db.unprocessed(db.other_farm), json::array({elsewhere}));
  EXPECT_EQ(db.unprocessed("no-such-farm"), json::array());
  // The same answer countLinkedStock gives cycle by cycle.
  for (const std::string& id : {waiting, processed, later}) {
    // Searching the dumped array for the id is enough to tell whether the cycle is listed.
    const bool listed = db.unprocessed(db.farm).dump().find(id) != std::string::npos;
    EXPECT_EQ(listed, data::count_linked_stock(db.service, id) == 0) << id;
  }
}

TEST(UnprocessedHarvests, FollowsTheStockLink) {
  Db db;
  const std::string cycle = db.cycle(db.farm, "Tomato", true);
  const std::string item = db.process(cycle);
  EXPECT_EQ(db.unprocessed(db.farm), json::array());
  // Stock gone: the harvest waits again, as the detail page's own check says.
  data::delete_inventory_item(db.service, item);
  EXPECT_EQ(db.unprocessed(db.farm), json::array({cycle}));
}

TEST(UnprocessedHarvests, OnTheCallChannel) {
  Db db;
  const std::string cycle = db.cycle(db.farm, "Tomato", true);
  ipc::Reply reply =
      db.dispatcher.dispatch("plugin:data|getUnprocessedHarvestCycles", {{"farmId", db.farm}});
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value, ordered_json::array({cycle}));
  // Leaving out the argument must fail with an error that names it, not answer with an empty list.
  reply = db.dispatcher.dispatch("plugin:data|getUnprocessedHarvestCycles", json::object());
  EXPECT_FALSE(reply.ok);
  EXPECT_NE(reply.error.find("farmId"), std::string::npos) << reply.error;
}

}  // namespace
