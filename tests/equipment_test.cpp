// Equipment on a real database: the insert's defaults and empty texts, the generic update that
// builds its column list from field names, and the refusals of unknown fields.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/dispatcher.h"
#include "data/data_api.h"
#include "data/equipment/equipment.h"
#include "data/farms/farms.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

using testing_support::error_of;

// Each test builds its own, with one user and one farm. The user is added first because the farm
// is created in that user's name.
struct Db : testing_support::DataDb {
  Db() {
    add_user("alice", "Alice");
    farm_id = data::create_farm(service, "alice", "Hill", std::nullopt, std::nullopt).id;
  }
  // Reads the row back from the table, so tests can compare what was stored with what a call
  // returned. at(0) throws if there is no such row.
  ordered_json item(const std::string& id) {
    return select("SELECT * FROM equipment WHERE id = $1", json::array({id})).at(0);
  }
  std::string farm_id;
};

TEST(Equipment, CreateFillsDefaultsAndKeepsGivenValues) {
  Db db;
  const json full = {{"name", "Tractor 1"},
                     {"type", "Tractor"},
                     {"model", "5075E"},
                     {"manufacturer", "Agri"},
                     {"serial_number", "SN-1"},
                     {"status", "maintenance"},
                     {"condition", "fair"},
                     {"location", "Shed A"},
                     {"purchase_date", "2024-02-01"},
                     {"purchase_price", 45000.5},
                     {"current_value", 38000},
                     {"last_maintenance", "2026-01-10"},
                     {"next_maintenance", "2026-07-10"},
                     {"hours_used", 1250.5},
                     {"fuel_type", "Diesel"},
                     {"operator", "Unassigned"}};
  // Serves twice: as the values expected when a field is left out, and as the list of optional
  // fields from which the "empty texts" and "nulls" cases are built.
  const json defaults = {{"model", ""},
                         {"manufacturer", ""},
                         {"serial_number", ""},
                         {"status", "operational"},
                         {"condition", "good"},
                         {"location", ""},
                         {"purchase_date", ""},
                         {"purchase_price", 0},
                         {"current_value", 0},
                         {"last_maintenance", ""},
                         {"next_maintenance", ""},
                         {"hours_used", 0},
                         {"fuel_type", ""},
                         {"operator", ""}};
  json empties = {{"name", "Pump"}, {"type", "Irrigation"}};
  json nulls = empties;
  for (const auto& [field, value] : defaults.items()) {
    // Only text fields are given "", while null goes to the number fields too. An empty status
    // must therefore end up as "operational", and a null hours_used as 0.
    if (value.is_string()) empties[field] = "";
    nulls[field] = nullptr;
  }
  struct Case {
    const char* what;
    json given;
    json expected;
  };
  const Case cases[] = {
      {"every field", full, full},
      {"only name and type", {{"name", "Pump"}, {"type", "Irrigation"}}, defaults},
      {"empty texts", empties, defaults},
      {"nulls", nulls, defaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ordered_json row = data::create_equipment(db.service, db.farm_id, c.given);
    // The returned row must equal the stored one in full. For ordered_json that includes the order
    // of the columns.
    EXPECT_EQ(row, db.item(row["id"]));
    EXPECT_EQ(row["farm_id"], db.farm_id);
    EXPECT_EQ(row["created_at"], row["updated_at"]);
    // Only the columns named in the case are compared. Numbers compare by value, so an expected 0
    // also matches a column read back as 0.0.
    for (const auto& [column, value] : c.expected.items()) EXPECT_EQ(row[column], value) << column;
  }

  struct Refusal {
    json given;
    const char* error;
  };
  // A name of blanks counts as missing. Sending an `id` is refused here, whereas the update in the
  // next test passes over it without an error.
  const Refusal refusals[] = {
      {{{"type", "Tractor"}}, "Name is required"},
      {{{"name", "  "}, {"type", "Tractor"}}, "Name is required"},
      {{{"name", "T"}, {"type", "Tractor"}, {"colour", "red"}},
       "unknown field \"colour\" for equipment"},
      {{{"name", "T"}, {"type", "Tractor"}, {"id", "forged"}},
       "unknown field \"id\" for equipment"},
      {{{"name", "T"}, {"type", "Tractor"}, {"hours_used", "many"}},
       "invalid value for hours_used: expected a number"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.given.dump());
    EXPECT_EQ(error_of([&] { data::create_equipment(db.service, db.farm_id, r.given); }), r.error);
  }
  // A missing type gets no message of its own, unlike a missing name: it is the table's NOT NULL
  // constraint that refuses the row, and the database's text is passed on.
  EXPECT_EQ(error_of([&] {
              data::create_equipment(db.service, db.farm_id, {{"name", "T"}});
            }),
            "error returned from database: (code: 1299) NOT NULL constraint failed: "
            "equipment.type");
  // One row for each of the four accepted cases, so no refused call left a row behind.
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM equipment")[0]["n"], 4);
}

TEST(Equipment, ListedNewestFirstAndUpdatedByColumnName) {
  Db db;
  const std::string first = data::create_equipment(
      db.service, db.farm_id, {{"name", "Old"}, {"type", "Planter"}, {"model", "P1"}})["id"];
  // Without the pause both rows could get the same creation time, leaving their order open. It
  // also makes sure that the update below gets a time different from the one the first row was
  // created with.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  data::create_equipment(db.service, db.farm_id, {{"name", "New"}, {"type", "Harvester"}});
  std::vector<std::string> names;
  for (const auto& row : data::get_equipment_by_farm(db.service, db.farm_id))
    names.push_back(row["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"New", "Old"}));

  const ordered_json before = db.item(first);
  // The edit dialog writes every field; a cleared model is stored empty.
  data::update_equipment(
      db.service, first,
      {{"id", "forged"}, {"model", ""}, {"hours_used", 12.5}, {"status", "maintenance"}});
  ordered_json after = db.item(first);
  // The forged id is skipped, and the other fields of the same change are still written.
  EXPECT_EQ(after["id"], first);
  EXPECT_EQ(after["model"], "");
  EXPECT_EQ(after["hours_used"], 12.5);
  EXPECT_EQ(after["status"], "maintenance");
  EXPECT_EQ(after["created_at"], before["created_at"]);
  EXPECT_NE(after["updated_at"], before["updated_at"]);

  // The whole row is compared, updated_at included, so an empty change must write nothing at all.
  const ordered_json unchanged = db.item(first);
  data::update_equipment(db.service, first, json::object());
  EXPECT_EQ(db.item(first), unchanged);
  // Field names become column names in the statement, so an unknown one must be refused. The valid
  // `name` beside it must not be written either, which the comparison after this checks.
  EXPECT_THROW(data::update_equipment(db.service, first, {{"name", "x"}, {"colour; --", "red"}}),
               std::invalid_argument);
  EXPECT_EQ(db.item(first), unchanged);

  data::delete_equipment(db.service, first);
  EXPECT_EQ(data::get_equipment_by_farm(db.service, db.farm_id).size(), 1u);
}

TEST(Equipment, CallChannel) {
  // Takes one item through create, update, list and delete by command name. The id in the create
  // reply is what the later calls use.
  Db db;
  ipc::Dispatcher dispatcher;
  data::register_equipment_api(dispatcher, db.service);
  ipc::Reply created = dispatcher.dispatch(
      "plugin:data|createEquipment",
      {{"farmId", db.farm_id}, {"equipment", {{"name", "Sprayer"}, {"type", "Planter"}}}});
  ASSERT_TRUE(created.ok) << created.error;
  const std::string id = created.value["id"];
  ASSERT_TRUE(dispatcher
                  .dispatch("plugin:data|updateEquipment",
                            {{"equipmentId", id}, {"changes", {{"operator", "Kofi"}}}})
                  .ok);
  ipc::Reply listed =
      dispatcher.dispatch("plugin:data|getEquipmentByFarm", {{"farmId", db.farm_id}});
  ASSERT_TRUE(listed.ok) << listed.error;
  EXPECT_EQ(listed.value.at(0)["operator"], "Kofi");
  // `equipment` has to be an object; a bare string gives a failed reply.
  EXPECT_FALSE(dispatcher
                   .dispatch("plugin:data|createEquipment",
                             {{"farmId", db.farm_id}, {"equipment", "Sprayer"}})
                   .ok);
  ASSERT_TRUE(dispatcher.dispatch("plugin:data|deleteEquipment", {{"equipmentId", id}}).ok);
  // With the last item gone, the list is an empty array and not null.
  EXPECT_EQ(dispatcher.dispatch("plugin:data|getEquipmentByFarm", {{"farmId", db.farm_id}}).value,
            ordered_json::array());
}

}  // namespace
