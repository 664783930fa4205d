// Repackaging on a real database: the package arithmetic with its unit conversions, the expiry
// date, and the stock item with its first movement made from a batch with or without a run.
#include <gtest/gtest.h>

#include <string>

#include "core/dispatcher.h"
#include "data/crops/repackaging.h"
#include "data/data_api.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing_support::error_of;

// $5 fills both created_at and updated_at. The cycle 'c' and the harvest date 2025-01-15 are fixed
// here, and later expectations rely on them: the item's crop_cycle_id is "c".
constexpr char kInsertBatchSql[] =
    "INSERT INTO harvest_batches (id, crop_cycle_id, batch_number, harvest_date, quantity, unit, "
    "created_at, updated_at) VALUES ($1, 'c', $2, '2025-01-15', $3, $4, $5, $5)";

// Seeds the crop cycle in the constructor, so that cycle 'c' is in place before a test inserts a
// batch that refers to it. The lease is a local of the constructor and is gone before the first
// add_batch.
struct Db : testing_support::DataDb {
  Db() {
    auto lease = service.getDatabase();
    testing_support::seed_crop_cycle(*lease);
  }
  // Batches differ by id, quantity and unit but share one batch number, so a test that adds two
  // must tell them apart by id.
  void add_batch(const std::string& id, double quantity, const std::string& unit) {
    execute(kInsertBatchSql,
            json::array({id, "MAI-20250115-001", quantity, unit, "2025-01-15T08:00:00.000Z"}));
  }
  // Builds a run with just the fields these tests need; costs, waste and notes are left out so
  // that a test can add them and see the defaults otherwise. The batch id is a parameter because
  // one test passes an id that differs from the batch being stocked.
  static json run(const std::string& batch, double quantity, const std::string& unit, double size,
                  const std::string& package_unit) {
    return {{"harvest_batch_id", batch},       {"original_quantity", quantity},
            {"original_unit", unit},           {"package_size", size},
            {"package_unit", package_unit},    {"packaging_type", "bags"},
            {"repackaging_date", "2025-01-15"}};
  }
};

// Without an argument the stock describes a plain harvest; with a run it describes packages. The
// unit cost of 2.5 applies to whichever unit is stocked, so 40 packages are worth 100. Shelf life
// and minimum level stay unset unless a test fills them in.
data::HarvestStock stock(std::optional<json> repackaging = std::nullopt) {
  data::HarvestStock stock;
  stock.product_name = "Maize (Obatanpa)";
  stock.classification = "finished_goods";
  stock.sales_channels = {"wholesale", "farm_stand"};
  stock.unit_cost = 2.5;
  stock.location = "Barn A";
  stock.repackaging = std::move(repackaging);
  return stock;
}

// Runs each case through create_repackaging_record instead of a bare formula, so conversion,
// rounding and the derived columns are checked together. The batch holds 1 ton while the first
// case repackages 2: the quantity comes from the record and is not compared with the batch here.
TEST(Repackaging, PackageArithmetic) {
  Db db;
  db.add_batch("b", 1, "tons");
  struct Case {
    double quantity;
    const char* unit;
    double size;
    const char* package_unit;
    long long packages;
  };
  // The count is the converted quantity divided by the package size, cut to a whole number: 100 kg
  // in packs of 3 gives 33, and 10 kg in packs of 50 gives 0. The last rows need a tolerance
  // before the cut, since 0.3 / 0.1 is 2.9999999999999996 in binary and would otherwise give 2.
  const Case cases[] = {
      {2, "tons", 50, "kg", 40},   // factor 1000
      {1, "tons", 5, "lbs", 440},  // 2204.62 / 5 = 440.924
      {100, "kg", 3, "kg", 33},    // the odd kilogram is not waste
      {100, "kg", 5, "lbs", 44},   // 220.46 lbs
      {2, "kg", 250, "g", 8},      // factor 1000
      {3, "lbs", 8, "oz", 6},      // factor 16
      {10, "kg", 50, "kg", 0},     // a package larger than the batch
      // Decimal inputs whose binary quotient falls a hair below the whole number.
      {1.1, "tons", 1.1, "kg", 1000},
      {1.9, "kg", 0.1, "kg", 19},
      {0.3, "kg", 0.1, "kg", 3},
      {0.7, "kg", 0.1, "kg", 7},
  };
  for (const Case& c : cases) {
    // Five cases share the label "kg -> kg", so a failure among them has to be told apart by the
    // values printed.
    SCOPED_TRACE(std::string(c.unit) + " -> " + c.package_unit);
    json record = Db::run("b", c.quantity, c.unit, c.size, c.package_unit);
    record["packaging_cost_per_unit"] = 1.5;
    // A quarter of the quantity makes the expected waste 25 percent for any case. Waste is
    // recorded beside the count and does not lower it: 2 tons with half a ton wasted still give 40
    // packages.
    record["waste_quantity"] = c.quantity / 4;
    const ordered_json run = data::create_repackaging_record(db.service, "f", record);
    EXPECT_EQ(run["total_packages"], c.packages);
    // The ratio uses the whole packages, not the exact quotient: 33 packages from 100 kg give 0.33
    // per kilogram.
    EXPECT_DOUBLE_EQ(run["packages_per_original_unit"].get<double>(), c.packages / c.quantity);
    EXPECT_DOUBLE_EQ(run["total_packaging_cost"].get<double>(), 1.5 * c.packages);
    EXPECT_DOUBLE_EQ(run["waste_percentage"].get<double>(), 25);
    // The two omitted fields default differently: a cost becomes 0, a description stays null.
    EXPECT_EQ(run["labor_cost"], 0);
    EXPECT_TRUE(run["packaging_material"].is_null());
  }
  // Each row spoils one field of an otherwise valid run, so the message can come from that field
  // alone. A zero quantity is an error, although a positive quantity that yields zero packages is
  // not.
  for (const auto& [field, value, error] :
       {std::tuple{"package_size", json(0), "Package size must be greater than 0"},
        std::tuple{"original_quantity", json(0), "A harvest must be above 0 to be repackaged"},
        std::tuple{"packaging_type", json(nullptr), "Missing repackaging field: packaging_type"},
        std::tuple{"colour", json("red"), "unknown field colour"},
        std::tuple{"original_unit", json("crates"),
                   "Cannot repackage crates into packages of kg: crates cannot be converted to "
                   "kg"}}) {
    json record = Db::run("b", 1, "tons", 50, "kg");
    // Indexing a JSON object adds a key that is absent, which is how "colour" gets into the
    // record.
    record[field] = value;
    EXPECT_EQ(error_of([&] { data::create_repackaging_record(db.service, "f", record); }), error);
  }
}

TEST(Repackaging, ExpiryAddsCalendarDays) {
  // The three dates cross a month end, a leap day and a year end. From 15 January, 16 days reach
  // the 31st and the other 14 fall in February.
  EXPECT_EQ(data::add_days("2025-01-15", 30), "2025-02-14");
  EXPECT_EQ(data::add_days("2024-02-28", 1), "2024-02-29");
  EXPECT_EQ(data::add_days("2025-12-31", 1), "2026-01-01");

  Db db;
  db.add_batch("b", 2, "tons");
  data::HarvestStock with_shelf_life = stock(Db::run("b", 2, "tons", 50, "kg"));
  with_shelf_life.shelf_life_days = 30;
  // The item is copied out by value because the result it is taken from is a temporary; a
  // reference into it would dangle after this statement.
  const ordered_json item = data::create_inventory_item_with_repackaging(
      db.service, "f", "b", with_shelf_life)["inventoryItem"];
  EXPECT_EQ(item["expiry_date"], "2025-02-14");  // from the repackaging date
  EXPECT_EQ(item["shelf_life_days"], 30);

  db.add_batch("b2", 2, "tons");
  // This stock has neither a run nor a shelf life, and both expiry columns stay null instead of
  // taking a default.
  const ordered_json untouched =
      data::create_inventory_item_with_repackaging(db.service, "f", "b2", stock())["inventoryItem"];
  EXPECT_TRUE(untouched["expiry_date"].is_null());
  EXPECT_TRUE(untouched["shelf_life_days"].is_null());
}

// Follows one call into two tables: 2 tons in 50 kg packages become an item of 40 packages, then a
// movement that brings in the same 40 and points back to the run.
TEST(Repackaging, RepackagedStockAndItsFirstMovement) {
  Db db;
  db.add_batch("b", 2, "tons");
  json run = Db::run("b", 2, "tons", 50, "kg");
  // The run's quality notes are expected to reappear on the item as repackaging_notes.
  run["quality_control_notes"] = "checked";
  const ordered_json result =
      data::create_inventory_item_with_repackaging(db.service, "f", "b", stock(run));
  const ordered_json& item = result["inventoryItem"];
  EXPECT_EQ(item["quantity"], 40);
  EXPECT_EQ(item["unit"], "packages");
  EXPECT_EQ(item["status"], "in_stock");
  // 40 packages x 2.5; the cost is per package, not per ton.
  EXPECT_EQ(item["total_value"], 100);
  EXPECT_EQ(item["crop_cycle_id"], "c");
  EXPECT_EQ(item["harvest_batch_id"], "b");
  // The classification is also stored as the product type.
  EXPECT_EQ(item["product_type"], "finished_goods");
  EXPECT_EQ(item["category"], "harvest");
  EXPECT_EQ(item["batch_lot_number"], "MAI-20250115-001");
  // The column holds the list as JSON text, so it is compared with a string and not with an array.
  EXPECT_EQ(item["sales_channels"], R"(["wholesale","farm_stand"])");
  // The flag is stored as a number; the JSON library treats 1 and true as unequal.
  EXPECT_EQ(item["is_repackaged"], 1);
  EXPECT_EQ(item["original_harvest_quantity"], 2);
  EXPECT_EQ(item["original_harvest_unit"], "tons");
  EXPECT_EQ(item["package_size"], 50);
  EXPECT_EQ(item["packages_per_original_unit"], 20);
  EXPECT_EQ(item["repackaging_notes"], "checked");
  EXPECT_EQ(item["aging_days"], 0);

  // at(0) throws when no movement was written, which fails the test cleanly, where indexing an
  // empty array would be undefined.
  const ordered_json movement =
      db.select("SELECT * FROM inventory_movements WHERE inventory_id = $1",
                json::array({item["id"]}))
          .at(0);
  EXPECT_EQ(movement["movement_type"], "in");
  EXPECT_EQ(movement["quantity_change"], 40);
  EXPECT_EQ(movement["previous_quantity"], 0);
  EXPECT_EQ(movement["reference_type"], "repackaging");
  // The reference is the id of the run made in the same call, so the run has to exist before the
  // movement is written.
  EXPECT_EQ(movement["reference_id"], result["repackaging"]["id"]);
  EXPECT_EQ(movement["reason"], "Repackaged harvest from 2 tons");
  EXPECT_EQ(movement["notes"], "Repackaged into 40 packages");
  EXPECT_EQ(movement["package_quantity"], 40);
  EXPECT_EQ(movement["original_unit_quantity"], 2);
  EXPECT_EQ(movement["movement_unit_type"], "package");
  // The movement carries the run's date, not the day the test is run.
  EXPECT_EQ(movement["movement_date"], "2025-01-15");
  EXPECT_EQ(movement["location_to"], "Barn A");
  EXPECT_EQ(movement["total_cost"], 100);
}

TEST(Repackaging, PlainStockAndThresholds) {
  Db db;
  db.add_batch("b", 120, "kg");
  data::HarvestStock plain = stock();
  // An empty channel list is stored as the text "[]", not as null.
  plain.sales_channels = {};
  plain.min_stock_level = 150;
  const ordered_json result =
      data::create_inventory_item_with_repackaging(db.service, "f", "b", plain);
  const ordered_json& item = result["inventoryItem"];
  // The result is const, and reading an absent key from it would be undefined, so the key must be
  // present with a null value.
  EXPECT_TRUE(result["repackaging"].is_null());
  EXPECT_EQ(item["quantity"], 120);
  EXPECT_EQ(item["unit"], "kg");
  EXPECT_EQ(item["is_repackaged"], 0);
  EXPECT_EQ(item["sales_channels"], "[]");
  EXPECT_EQ(item["status"], "low_stock");  // 120 <= the minimum, stored as the reorder point
  EXPECT_EQ(item["reorder_point"], 150);
  EXPECT_TRUE(item["package_size"].is_null());
  // No filter is needed while this item is the only one stocked; the query has to stay ahead of
  // the second item below.
  const ordered_json movement = db.select("SELECT * FROM inventory_movements").at(0);
  EXPECT_EQ(movement["reason"], "Initial harvest stock addition");
  EXPECT_EQ(movement["notes"], "Harvest from crop cycle");
  // Without a run the movement refers to the harvest batch itself, and its unit type is
  // "original".
  EXPECT_EQ(movement["reference_type"], "harvest");
  EXPECT_EQ(movement["reference_id"], "b");
  EXPECT_EQ(movement["movement_unit_type"], "original");
  EXPECT_TRUE(movement["package_quantity"].is_null());

  // A package larger than the batch leaves an empty, low item; nothing is refused.
  db.add_batch("small", 10, "kg");
  const ordered_json empty = data::create_inventory_item_with_repackaging(
      db.service, "f", "small", stock(Db::run("small", 10, "kg", 50, "kg")))["inventoryItem"];
  EXPECT_EQ(empty["quantity"], 0);
  // stock() sets no minimum level, yet a quantity of 0 still counts as low.
  EXPECT_EQ(empty["status"], "low_stock");
}

// Provokes three failures at different stages and checks the tables once at the end, so a row left
// behind by any of them fails the test.
TEST(Repackaging, FailuresStoreNothing) {
  Db db;
  db.add_batch("b", 2, "tons");
  EXPECT_EQ(error_of([&] {
              data::create_inventory_item_with_repackaging(db.service, "f", "gone", stock());
            }),
            "Harvest batch not found");
  // The run and the item are written before the movement fails: neither stays.
  db.execute(
      "CREATE TRIGGER refuse_movement BEFORE INSERT ON inventory_movements "
      "BEGIN SELECT RAISE(ABORT, 'movement refused'); END");
  // In SQLite, RAISE(ABORT) undoes just the statement that fired the trigger. The run and item
  // inserted earlier disappear only if the whole call is rolled back. The message is searched for,
  // not matched whole, as the database layer may add text around it.
  EXPECT_NE(error_of([&] {
              data::create_inventory_item_with_repackaging(
                  db.service, "f", "b", stock(Db::run("b", 2, "tons", 50, "kg")));
            }).find("movement refused"),
            std::string::npos);
  // The trigger must go first, so that the next refusal can come only from the mismatched batch
  // ids.
  db.execute("DROP TRIGGER refuse_movement");
  EXPECT_EQ(error_of([&] {
              data::create_inventory_item_with_repackaging(
                  db.service, "f", "b", stock(Db::run("other", 2, "tons", 50, "kg")));
            }),
            "The repackaging belongs to another harvest batch");
  EXPECT_TRUE(db.select("SELECT id FROM repackaging").empty());
  EXPECT_TRUE(db.select("SELECT id FROM inventory").empty());
  EXPECT_TRUE(db.select("SELECT id FROM inventory_movements").empty());
}

// Repeats the main paths through the dispatcher, where arguments arrive as camelCase JSON and
// failures come back as reply.error instead of an exception.
TEST(Repackaging, CallChannel) {
  Db db;
  db.add_batch("b", 2, "tons");
  ipc::Dispatcher dispatcher;
  data::register_repackaging_api(dispatcher, db.service);
  // "online" appears twice on purpose, and a unit cost of 0 is accepted.
  const json base = {{"farmId", "f"},
                     {"harvestBatchId", "b"},
                     {"productName", "Maize"},
                     {"classification", "raw_harvest"},
                     {"salesChannels", {"online", "online", "restaurant"}},
                     {"unitCost", 0}};
  ipc::Reply made = dispatcher.dispatch("plugin:data|createInventoryItemWithRepackaging", base);
  ASSERT_TRUE(made.ok) << made.error;
  // Duplicates are dropped and the first-seen order is kept.
  EXPECT_EQ(made.value["inventoryItem"]["sales_channels"], R"(["online","restaurant"])");
  EXPECT_EQ(made.value["inventoryItem"]["classification"], "raw_harvest");

  // The last row shows that a name of blanks counts as missing.
  for (const auto& [key, value, error] :
       {std::tuple{"classification", json("compost"), "Invalid classification: compost"},
        std::tuple{"salesChannels", json({"mail"}), R"(Unknown sales channel: "mail")"},
        std::tuple{"productName", json("  "), "Product name is required"}}) {
    // A fresh copy for each row keeps one bad value from carrying over to the next.
    json args = base;
    args[key] = value;
    ipc::Reply refused =
        dispatcher.dispatch("plugin:data|createInventoryItemWithRepackaging", args);
    EXPECT_EQ(refused.error, error);
  }

  ipc::Reply run =
      dispatcher.dispatch("plugin:data|createRepackagingRecord",
                          {{"farmId", "f"}, {"repackaging", Db::run("b", 2, "tons", 50, "kg")}});
  ASSERT_TRUE(run.ok) << run.error;
  ipc::Reply updated = dispatcher.dispatch(
      "plugin:data|updateRepackagingRecord",
      {{"repackagingId", run.value["id"]}, {"changes", {{"repackaging_location", "Shed"}}}});
  ASSERT_TRUE(updated.ok) << updated.error;
  // Keys in "changes" must be known field names; this one is not, and the update is refused.
  ipc::Reply refused = dispatcher.dispatch(
      "plugin:data|updateRepackagingRecord",
      {{"repackagingId", run.value["id"]}, {"changes", {{"total_packages; DROP", 1}}}});
  EXPECT_FALSE(refused.ok);
  ipc::Reply by_batch =
      dispatcher.dispatch("plugin:data|getRepackagingByHarvestBatch", {{"harvestBatchId", "b"}});
  // The item made earlier had no run and the refused calls stored none, so the batch has exactly
  // this one.
  ASSERT_EQ(by_batch.value.size(), 1u);
  EXPECT_EQ(by_batch.value[0]["repackaging_location"], "Shed");
  EXPECT_EQ(by_batch.value[0]["total_packages"], 40);  // not recomputed
  ipc::Reply by_farm = dispatcher.dispatch("plugin:data|getRepackagingByFarm", {{"farmId", "f"}});
  EXPECT_EQ(by_farm.value.size(), 1u);
}

}  // namespace
