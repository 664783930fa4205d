// Crop cycles on a real database: the start with its stock deductions in one transaction, the
// status by planting date, the screen's list with display names and growth stages, the edit,
// and the delete with what the schema takes along.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/dispatcher.h"
#include "data/crops/crop_cycles.h"
#include "data/crops/crop_types.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

using testing_support::error_of;

// Dates are relative to the current day in UTC, so the expected statuses hold whenever the tests
// run. The floor drops the time of day: at any hour of 1 March 2025, utc_day(-1) is 2025-02-28.
// The padding to four and two digits gives the form the data layer expects.
std::string utc_day(int offset_days) {
  const auto when = std::chrono::system_clock::now() + std::chrono::days(offset_days);
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(when)};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

// $4 is the quantity and serves twice: with a fixed unit cost of 2, ten units are stored with a
// total value of 20. $6 fills both time stamps. The minimum stock level is 1, and no status is
// given.
constexpr char kInsertItemSql[] =
    "INSERT INTO inventory (id, farm_id, product_name, product_type, category, quantity, unit, "
    "unit_cost, total_value, min_stock_level, created_at, updated_at) "
    "VALUES ($1, $2, $3, 'raw_material', 'Seeds', $4, $5, 2, $4 * 2, 1, $6, $6)";

// A database with the least a cycle needs. The order in the constructor is fixed: the farm needs
// its owner and the crop type needs the farm. The whole crop type record is kept, not just its id,
// because starting a cycle takes the record.
struct Db : testing_support::DataDb {
  Db() {
    add_user("alice", "Alice");
    farm_id = data::create_farm(service, "alice", "Hill", std::nullopt, std::nullopt, "crop").id;
    crop_type = data::create_crop_type(service, farm_id,
                                       {{"name", "Maize"},
                                        {"variety", "Obatanpa"},
                                        {"typical_growing_days", 100},
                                        {"yield_unit", "bags"},
                                        {"area_unit", "hectares"}});
  }
  void add_item(const std::string& id, const std::string& name, double quantity,
                const std::string& unit) {
    execute(kInsertItemSql,
            json::array({id, farm_id, name, quantity, unit, "2024-01-01T00:00:00.000Z"}));
  }
  // Usages default to an empty list, which starts a cycle without touching the stock.
  ordered_json start(json form, json usages = json::array()) {
    return data::start_crop_cycle(service, crop_type, farm_id, form, usages);
  }
  std::size_t count(const std::string& table) {
    return select("SELECT COUNT(*) AS n FROM " + table).at(0)["n"].get<std::size_t>();
  }
  // Reads the three columns a deduction changes. at(0) throws for an unknown id, so a mistyped one
  // cannot pass unnoticed.
  json item(const std::string& id) {
    return select("SELECT quantity, status, total_value FROM inventory WHERE id = $1",
                  json::array({id}))
        .at(0);
  }

  std::string farm_id;
  ordered_json crop_type;
};

TEST(CropCycles, StartStoresTheCycleWithTheStatusOfItsPlantingDate) {
  Db db;
  struct Case {
    std::string planting_date;
    const char* status;
  };
  // A planting date of today or earlier gives "planted", a later one "planned". Today is the edge
  // and tomorrow the first day past it.
  const Case cases[] = {
      {utc_day(0), "planted"}, {utc_day(1), "planned"}, {utc_day(-30), "planted"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.planting_date);
    // Numbers arrive as strings, the way form inputs send them. "12.5" is stored as 12.5, while
    // the empty date and the area "0" both end up as null. The notes are trimmed; the cycle name
    // is not.
    ordered_json row = db.start({{"cycle_name", "  Maize - 2025 Spring "},
                                 {"planting_date", c.planting_date},
                                 {"expected_harvest_date", ""},
                                 {"area_planted", "0"},
                                 {"yield_expected", "12.5"},
                                 {"notes", "  rows 75cm  "}});
    EXPECT_EQ(row["status"], c.status);
    EXPECT_EQ(row["cycle_name"], "  Maize - 2025 Spring ");  // as typed
    // The name and variety come from the crop type and are stored beside the cycle name, not
    // derived from it.
    EXPECT_EQ(row["name"], "Maize");
    EXPECT_EQ(row["variety"], "Obatanpa");
    EXPECT_EQ(row["crop_type_id"], db.crop_type["id"]);
    EXPECT_EQ(row["expected_harvest_date"], nullptr);
    EXPECT_EQ(row["area_planted"], nullptr);
    EXPECT_EQ(row["yield_expected"], 12.5);
    EXPECT_EQ(row["area_unit"], "hectares");  // the template's when the form leaves it out
    EXPECT_EQ(row["yield_unit"], "bags");
    EXPECT_EQ(row["notes"], "rows 75cm");
    EXPECT_EQ(row["actual_harvest_date"], nullptr);
    EXPECT_EQ(row["yield_actual"], nullptr);
  }
  // Three starts without usages must leave the stock history empty.
  EXPECT_EQ(db.count("inventory_movements"), 0u);

  struct Refusal {
    json form;
    std::string error;
  };
  const std::string today = utc_day(0);
  // Each form has one thing wrong. 2025-02-30 has the right shape but is no day of the calendar,
  // so the date is checked beyond its pattern. A status is refused as an unknown field: at the
  // start it follows from the planting date and cannot be chosen.
  const Refusal refusals[] = {
      {{{"cycle_name", "   "}, {"planting_date", today}}, "Cycle name is required"},
      {{{"cycle_name", "A"}, {"planting_date", ""}}, "Planting date is required"},
      {{{"cycle_name", "A"}, {"planting_date", "2025-02-30"}}, "Invalid planting date: 2025-02-30"},
      {{{"cycle_name", "A"}, {"planting_date", today}, {"status", "growing"}},
       "unknown field status"},
      {{{"cycle_name", "A"}, {"planting_date", today}, {"area_planted", json::array()}},
       "invalid value for area_planted: expected a number"},
  };
  for (const Refusal& refusal : refusals) {
    EXPECT_EQ(error_of([&] { db.start(refusal.form); }), refusal.error) << refusal.form.dump();
  }
  const json form = {{"cycle_name", "A"}, {"planting_date", today}};
  // The crop type is looked up by the id in the record, so a record whose id is not stored is
  // refused even though the form is valid.
  EXPECT_EQ(error_of([&] {
              data::start_crop_cycle(db.service, {{"id", "missing"}}, db.farm_id, form, {});
            }),
            "Crop type not found");
  // Only the three accepted starts are stored; the refusals added nothing.
  EXPECT_EQ(db.count("crop_cycles"), std::size(cases));
}

TEST(CropCycles, StartTakesEachUsageOutOfStock) {
  Db db;
  // Both items cost 2 per unit, so they begin with total values of 20 and 8.
  db.add_item("seed", "Maize Seed", 10, "kg");
  db.add_item("urea", "Urea", 4, "bags");
  // The quantities come once as a string and once as a number, and both forms are accepted. Notes
  // are optional.
  ordered_json row = db.start(
      {{"cycle_name", "North field"}, {"planting_date", utc_day(0)}},
      json::array({{{"itemId", "seed"}, {"quantityUsed", "2.5"}, {"notes", "For initial planting"}},
                   {{"itemId", "urea"}, {"quantityUsed", 4}}}));
  // 10 - 2.5 leaves 7.5 kg, and the total value is worked out again as 7.5 * 2 = 15. Using up the
  // whole 4 bags of urea is allowed, and it switches the status to out_of_stock.
  EXPECT_EQ(db.item("seed"),
            (json{{"quantity", 7.5}, {"status", "in_stock"}, {"total_value", 15.0}}));
  // All of it: nothing left.
  EXPECT_EQ(db.item("urea"),
            (json{{"quantity", 0.0}, {"status", "out_of_stock"}, {"total_value", 0.0}}));
  // Sorted by item id, so "seed" comes before "urea" whatever order the rows were written in.
  const json movements = db.select(
      "SELECT inventory_id, farm_id, movement_type, quantity_change, previous_quantity, "
      "new_quantity, reason, recorded_by FROM inventory_movements ORDER BY inventory_id");
  // The change is signed, so previous plus change gives the new quantity: 10 + (-2.5) = 7.5. The
  // reason joins the cycle name and the notes of the usage with " - " and leaves that part out
  // when there are no notes.
  EXPECT_EQ(movements,
            (json::array({{{"inventory_id", "seed"},
                           {"farm_id", db.farm_id},
                           {"movement_type", "out"},
                           {"quantity_change", -2.5},
                           {"previous_quantity", 10.0},
                           {"new_quantity", 7.5},
                           {"reason", "Used for crop cycle: North field - For initial planting"},
                           {"recorded_by", nullptr}},
                          {{"inventory_id", "urea"},
                           {"farm_id", db.farm_id},
                           {"movement_type", "out"},
                           {"quantity_change", -4.0},
                           {"previous_quantity", 4.0},
                           {"new_quantity", 0.0},
                           {"reason", "Used for crop cycle: North field"},
                           {"recorded_by", nullptr}}})));
  EXPECT_EQ(row["status"], "planted");
}

TEST(CropCycles, AFailingUsageLeavesNoCycleAndNoMovement) {
  Db db;
  db.add_item("seed", "Maize Seed", 3, "kg");
  db.add_item("urea", "Urea", 4, "bags");
  // The second farm has the same owner, so the refusal of "elsewhere" below rests on the farm the
  // item belongs to, not on who owns it.
  db.execute(
      "INSERT INTO farms (id, name, owner_id, created_at, updated_at) VALUES ('other', 'Other', "
      "'alice', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')");
  db.execute(kInsertItemSql, json::array({"elsewhere", "other", "Borrowed Seed", 9, "kg",
                                          "2024-01-01T00:00:00.000Z"}));
  // This valid usage goes first in each case. When the second one fails, a deduction has already
  // been made inside the transaction and has to be undone with the cycle.
  const json urea = {{"itemId", "urea"}, {"quantityUsed", 1}};
  struct Case {
    json second;
    std::string error;
  };
  // The overdraw case shows that usages are taken one after the other: 4 bags less 1 leaves 3, so
  // 3.5 is refused although it would have fitted the original 4. A missing item and one from
  // another farm get the same message.
  const Case cases[] = {
      {{{"itemId", "seed"}, {"quantityUsed", 3.5}},
       "Not enough Maize Seed in stock. Available: 3 kg"},
      {{{"itemId", "gone"}, {"quantityUsed", 1}}, "Inventory item not found"},
      {{{"itemId", "elsewhere"}, {"quantityUsed", 1}}, "Inventory item not found"},
      {{{"itemId", "seed"}, {"quantityUsed", "abc"}},
       "Please enter a valid quantity for Maize Seed"},
      {{{"itemId", "seed"}, {"quantityUsed", 0}}, "Please enter a valid quantity for Maize Seed"},
      // Checked against what is stored, so one item listed twice cannot overdraw it.
      {{{"itemId", "urea"}, {"quantityUsed", 3.5}}, "Not enough Urea in stock. Available: 3 bags"},
      {{{"itemId", "seed"}, {"quantityUsed", 1}, {"price", 2}}, "unknown field price"},
  };
  // The cases share one database. The sixth still reports 3 bags available, which holds only if
  // each case before it gave its bag back.
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] {
                db.start({{"cycle_name", "North field"}, {"planting_date", utc_day(0)}},
                         json::array({urea, c.second}));
              }),
              c.error)
        << c.second.dump();
  }
  // Neither the cycle, nor a movement, nor the first deduction may remain: urea is back at 4 and
  // seed at 3.
  EXPECT_EQ(db.count("crop_cycles"), 0u);
  EXPECT_EQ(db.count("inventory_movements"), 0u);
  EXPECT_EQ(db.item("urea")["quantity"], 4.0);
  EXPECT_EQ(db.item("seed")["quantity"], 3.0);
}

TEST(CropCycles, ListsCarryDisplayNamesAndGrowthStages) {
  Db db;
  const std::string today = utc_day(0);
  const std::string named =
      db.start({{"cycle_name", "Long rains"}, {"planting_date", today}})["id"];
  const std::string unnamed = db.start({{"cycle_name", "x"}, {"planting_date", today}})["id"];
  // Starting a cycle refuses a blank name, so a cycle without one has to be made directly in the
  // table.
  db.execute("UPDATE crop_cycles SET cycle_name = NULL WHERE id = $1", json::array({unnamed}));
  // A later edit of the template shows in the list, not in the stored copies.
  data::update_crop_type(
      db.service, db.crop_type["id"],
      {{"name", "Corn"}, {"variety", "Golden"}, {"yield_unit", "kg"}, {"area_unit", "acres"}});

  // The stage comes from the latest growth record that holds one. r2 and r3 share a record date,
  // and the later created_at decides for r3, "fruiting". r4 is newer but has no stage, and r5 is
  // not JSON; both must be passed over without an error.
  const char* records[][4] = {
      // id, date, created_at, data
      {"r1", "2025-03-01", "2025-03-01T00:00:00.000Z", R"({"growth_stage":"vegetative"})"},
      {"r2", "2025-04-01", "2025-04-01T00:00:00.000Z", R"({"growth_stage":"flowering"})"},
      {"r3", "2025-04-01", "2025-04-02T00:00:00.000Z", R"({"growth_stage":"fruiting"})"},
      {"r4", "2025-05-01", "2025-05-01T00:00:00.000Z", R"({"plant_height":40})"},
      {"r5", "2025-06-01", "2025-06-01T00:00:00.000Z", "not json"},
  };
  // The columns are not bound in array order: record[1] is the date, record[3] the data, and
  // record[2] fills both time stamps.
  for (const auto& record : records) {
    db.execute(
        "INSERT INTO crop_records (id, crop_cycle_id, farm_id, record_type, record_date, data, "
        "created_at, updated_at) VALUES ($1, $2, $3, 'growth', $4, $5, $6, $6)",
        json::array({record[0], named, db.farm_id, record[1], record[3], record[2]}));
  }
  // The newest record of all, and it does name a stage, but its type is not growth, so "mature"
  // must not appear in the list.
  db.execute(
      "INSERT INTO crop_records (id, crop_cycle_id, farm_id, record_type, record_date, data, "
      "created_at, updated_at) VALUES ('w', $1, $2, 'weather', '2025-07-01', "
      "'{\"growth_stage\":\"mature\"}', '2025-07-01T00:00:00.000Z', '2025-07-01T00:00:00.000Z')",
      json::array({named, db.farm_id}));

  ordered_json listed = data::list_crop_cycles(db.service, db.farm_id);
  ASSERT_EQ(listed.size(), 2u);
  // Both cycles have the same planting date, so the rows are told apart by id and not by position.
  for (const ordered_json& row : listed) {
    SCOPED_TRACE(row.dump());
    EXPECT_EQ(row["variety"], "Golden");
    // The list puts the display name under both keys, and the same value must stand in each.
    EXPECT_EQ(row["cycle_name"], row["name"]);
    if (row["id"] == named) {
      EXPECT_EQ(row["name"], "Long rains");
      EXPECT_EQ(row["growth_stage"], "fruiting");
    } else {
      // Without a cycle name the display name is the template's current name followed by " Cycle",
      // so the renaming from Maize to Corn shows here.
      EXPECT_EQ(row["name"], "Corn Cycle");
      EXPECT_EQ(row["growth_stage"], nullptr);
    }
  }

  ordered_json one = data::get_crop_cycle(db.service, unnamed);
  // The single record builds its fallback from the name stored with the cycle, so the list says
  // "Corn Cycle" and this says "Maize Cycle" for the same row.
  EXPECT_EQ(one["cycle_name"], "Maize Cycle");  // the stored copy, not the template's new name
  EXPECT_EQ(one["variety"], "Obatanpa");
  // An unknown id gives null and does not throw, unlike update and delete.
  EXPECT_EQ(data::get_crop_cycle(db.service, "missing"), nullptr);

  ordered_json by_farm = data::get_crop_cycles_by_farm(db.service, db.farm_id);
  ASSERT_EQ(by_farm.size(), 2u);
  // Compares the names of the keys and also their order, so a column that is added, dropped or
  // moved shows up here. cycle_name comes last.
  EXPECT_EQ(testing_support::keys_of(by_farm.at(0)),
            (std::vector<std::string>{
                "id", "farm_id", "name", "variety", "planting_date", "expected_harvest_date",
                "actual_harvest_date", "area_planted", "area_unit", "status", "yield_expected",
                "yield_actual", "yield_unit", "notes", "created_at", "updated_at", "cycle_name"}));

  // A cycle whose crop type row is gone (only possible with the links unenforced).
  db.execute("PRAGMA foreign_keys = OFF");
  // With enforcement off, the cycles keep the id of a crop type that no longer exists. Both lists
  // leave such cycles out, while the count at the end shows that the rows are still stored.
  db.execute("DELETE FROM crop_types");
  // The setting belongs to the connection and would otherwise stay off for whatever runs on it
  // next.
  db.execute("PRAGMA foreign_keys = ON");
  EXPECT_EQ(data::get_crop_cycles_by_farm(db.service, db.farm_id), ordered_json::array());
  EXPECT_EQ(data::list_crop_cycles(db.service, db.farm_id), ordered_json::array());
  EXPECT_EQ(db.count("crop_cycles"), 2u);
}

TEST(CropCycles, UpdateStoresTheEditAndHandsBackTheRecord) {
  Db db;
  ordered_json listed_row;
  db.start({{"cycle_name", "North"}, {"planting_date", utc_day(0)}});
  // The edit takes a row as the list returns it, display fields included, so the test uses a real
  // one and not a record made by hand.
  listed_row = data::list_crop_cycles(db.service, db.farm_id).at(0);

  // Unlike the start, the edit trims the cycle name. An empty date, a yield of 0 and notes of
  // blanks alone are all stored as null.
  ordered_json updated = data::update_crop_cycle(db.service, listed_row,
                                                 {{"cycle_name", "  North field  "},
                                                  {"status", "growing"},
                                                  {"planting_date", "2025-03-01"},
                                                  {"expected_harvest_date", ""},
                                                  {"area_planted", "2.5"},
                                                  {"area_unit", "acres"},
                                                  {"yield_expected", 0},
                                                  {"yield_unit", "heads"},
                                                  {"notes", "   "}});
  EXPECT_EQ(updated["cycle_name"], "North field");
  EXPECT_EQ(updated["name"], "North field");
  EXPECT_EQ(updated["status"], "growing");
  // The form says nothing about variety or growth stage, yet the answer carries both, so it has
  // the shape of a list row.
  EXPECT_EQ(updated["variety"], "Obatanpa");
  EXPECT_EQ(updated["growth_stage"], nullptr);
  ordered_json stored = data::get_crop_cycle(db.service, listed_row["id"]);
  // Compares the answer with the stored row column by column. updated_at is among them, so the
  // caller gets the very time stamp that was written.
  for (const char* column :
       {"cycle_name", "status", "planting_date", "expected_harvest_date", "area_planted",
        "area_unit", "yield_expected", "yield_unit", "notes", "updated_at"}) {
    EXPECT_EQ(stored[column], updated[column]) << column;
  }
  EXPECT_EQ(stored["area_planted"], 2.5);
  EXPECT_EQ(stored["yield_expected"], nullptr);
  EXPECT_EQ(stored["notes"], nullptr);

  // Without a status the stored one stays (a harvested cycle keeps "harvested").
  db.execute("UPDATE crop_cycles SET status = 'harvested'");
  // listed_row was read before this change and does not say "harvested". The status that stays
  // must therefore come from the database and not from the row handed in.
  data::update_crop_cycle(db.service, listed_row,
                          {{"cycle_name", "North"}, {"area_unit", "acres"}, {"yield_unit", "kg"}});
  EXPECT_EQ(data::get_crop_cycle(db.service, listed_row["id"])["status"], "harvested");

  // Valid on its own, so each refusal below that uses it has a single cause.
  const json form = {{"cycle_name", "North"}, {"area_unit", "acres"}, {"yield_unit", "kg"}};
  EXPECT_EQ(error_of([&] {
              data::update_crop_cycle(db.service, listed_row, {{"cycle_name", "  "}});
            }),
            "Crop name is required");
  EXPECT_EQ(error_of([&] {
              // Works on a copy, which leaves the shared form valid for the checks after it.
              json bad = form;
              bad["status"] = "sold";
              data::update_crop_cycle(db.service, listed_row, bad);
            }),
            "Invalid status: sold");
  EXPECT_EQ(error_of([&] {
              data::update_crop_cycle(db.service, {{"id", "gone"}}, form);
            }),
            "Crop cycle not found");
  // A record without an id is refused as a bad argument, which differs from the answer for an id
  // that is not stored.
  EXPECT_EQ(error_of([&] { data::update_crop_cycle(db.service, json::object(), form); }),
            "invalid argument cycle: expected a record");
}

TEST(CropCycles, DeleteTakesItsRecordsAndBatchesAndKeepsSalesAndStock) {
  Db db;
  // Both cycles get the same set of child rows, so a delete that reached too far would show in
  // those of the kept one.
  const std::string kept = db.start({{"cycle_name", "Kept"}, {"planting_date", utc_day(0)}})["id"];
  const std::string gone = db.start({{"cycle_name", "Gone"}, {"planting_date", utc_day(0)}})["id"];
  const char* now = "2025-05-01T00:00:00.000Z";
  // One list of three values serves all the statements: $1 is the cycle, $2 the farm and $3 the
  // time. The batch has no farm column and leaves $2 out. Ids are a prefix plus the cycle id, so
  // the two rounds do not collide and a sale can name its inventory row as 'i-' || $1. That row
  // has to be inserted before the sale.
  const char* children[] = {
      "INSERT INTO crop_records (id, crop_cycle_id, farm_id, record_type, record_date, data, "
      "created_at, updated_at) VALUES ('r-' || $1, $1, $2, 'notes', '2025-05-01', '{}', $3, $3)",
      "INSERT INTO harvest_batches (id, crop_cycle_id, batch_number, harvest_date, quantity, "
      "unit, created_at, updated_at) VALUES ('b-' || $1, $1, 'HB-1', '2025-05-01', 10, 'kg', $3, "
      "$3)",
      "INSERT INTO inventory (id, farm_id, crop_cycle_id, product_name, product_type, quantity, "
      "unit, created_at, updated_at) "
      "VALUES ('i-' || $1, $2, $1, 'Maize grain', 'finished_goods', 10, 'kg', $3, $3)",
      "INSERT INTO processing (id, crop_cycle_id, farm_id, quantity, processing_type, "
      "processing_method, output_unit, processing_start_date, processing_location, created_at, "
      "updated_at) VALUES ('p-' || $1, $1, $2, 10, 'drying', 'manual', 'kg', '2025-05-02', "
      "'on_farm', $3, $3)",
      "INSERT INTO sales (id, crop_cycle_id, farm_id, inventory_id, quantity, unit, unit_price, "
      "total_value, quality_grade, packaging_type, sale_date, customer_name, payment_terms, "
      "created_at, updated_at) VALUES ('s-' || $1, $1, $2, 'i-' || $1, 2, 'kg', 3, 6, 'standard', "
      "'bags', '2025-05-03', 'Kofi', 'immediate', $3, $3)",
  };
  for (const std::string& cycle : {kept, gone}) {
    for (const char* sql : children) db.execute(sql, json::array({cycle, db.farm_id, now}));
  }

  data::delete_crop_cycle(db.service, gone);

  EXPECT_EQ(data::get_crop_cycle(db.service, gone), nullptr);
  // Each table must hold exactly one row, the kept cycle's. This shows at once that the other's is
  // gone and that nothing else went with it.
  for (const char* table : {"crop_records", "harvest_batches", "processing"}) {
    EXPECT_EQ(db.select(std::string("SELECT crop_cycle_id FROM ") + table),
              json::array({{{"crop_cycle_id", kept}}}))
        << table;
  }
  // Sales hold money: they stay, with the link emptied.
  EXPECT_EQ(json(db.select("SELECT id, crop_cycle_id FROM sales ORDER BY crop_cycle_id")),
            (json::array({{{"id", "s-" + gone}, {"crop_cycle_id", nullptr}},
                          {{"id", "s-" + kept}, {"crop_cycle_id", kept}}})));
  // The stock from the deleted cycle is still on hand, so its row stays too and only the link is
  // emptied. SQLite sorts NULL first, which puts the row of the deleted cycle on top.
  EXPECT_EQ(json(db.select("SELECT id, crop_cycle_id FROM inventory ORDER BY crop_cycle_id")),
            (json::array({{{"id", "i-" + gone}, {"crop_cycle_id", nullptr}},
                          {{"id", "i-" + kept}, {"crop_cycle_id", kept}}})));
  // Deleting what is already gone is refused and changes nothing.
  EXPECT_EQ(error_of([&] { data::delete_crop_cycle(db.service, gone); }), "Crop cycle not found");
  EXPECT_EQ(db.count("crop_cycles"), 1u);
}

// Goes through the command names and JSON arguments that the page uses, not the C++ functions.
// Failures come back in the reply, as ok = false with an error text, so each reply is checked
// before its value is used.
TEST(CropCycles, CallChannel) {
  Db db;
  ipc::Dispatcher dispatcher;
  data::register_crop_cycles_api(dispatcher, db.service);
  // Planting tomorrow makes the expected status "planned".
  const json form = {{"cycle_name", "North"}, {"planting_date", utc_day(1)}};
  ipc::Reply started =
      dispatcher.dispatch("plugin:data|startCropCycle", {{"cropType", db.crop_type},
                                                         {"farmId", db.farm_id},
                                                         {"form", form},
                                                         {"usages", json::array()}});
  ASSERT_TRUE(started.ok) << started.error;
  EXPECT_EQ(started.value["status"], "planned");
  // The usages argument may be left out altogether, which means the same as an empty list. This
  // start adds the second of the two cycles counted below.
  ipc::Reply without_usages =
      dispatcher.dispatch("plugin:data|startCropCycle",
                          {{"cropType", db.crop_type}, {"farmId", db.farm_id}, {"form", form}});
  ASSERT_TRUE(without_usages.ok) << without_usages.error;
  ipc::Reply listed = dispatcher.dispatch("plugin:data|listCropCycles", {{"farmId", db.farm_id}});
  ASSERT_EQ(listed.value.size(), 2u);
  ipc::Reply by_farm =
      dispatcher.dispatch("plugin:data|getCropCyclesByFarm", {{"farmId", db.farm_id}});
  ASSERT_EQ(by_farm.value.size(), 2u);
  // Hands a listed row back unchanged as the cycle to edit, which is the round trip the screen
  // makes.
  ipc::Reply updated = dispatcher.dispatch(
      "plugin:data|updateCropCycle",
      {{"cycle", listed.value.at(0)},
       {"form", {{"cycle_name", "South"}, {"area_unit", "acres"}, {"yield_unit", "kg"}}}});
  ASSERT_TRUE(updated.ok) << updated.error;
  EXPECT_EQ(updated.value["name"], "South");
  // A string where a list belongs is refused, although a missing argument is accepted.
  ipc::Reply bad = dispatcher.dispatch(
      "plugin:data|startCropCycle",
      {{"cropType", db.crop_type}, {"farmId", db.farm_id}, {"form", form}, {"usages", "seed"}});
  EXPECT_FALSE(bad.ok);
  ASSERT_TRUE(
      dispatcher.dispatch("plugin:data|deleteCropCycle", {{"cycleId", started.value["id"]}}).ok);
  // Asking for the deleted cycle is a successful call with a null value, not a failed one, so the
  // page can tell "gone" from an error.
  ipc::Reply one =
      dispatcher.dispatch("plugin:data|getCropCycle", {{"cycleId", started.value["id"]}});
  ASSERT_TRUE(one.ok);
  EXPECT_EQ(one.value, nullptr);
}

}  // namespace
