// The animal register on a real database: the insert's defaults and NULL rules, the generic update
// that builds its column list from field names, newest-first listing and the call channel.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/dispatcher.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "data/livestock/livestock.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

using testing_support::error_of;

// Creates "alice" up front because each farm in these tests is made in her name. add_farm and
// create go through the data functions under test, while animal reads the table directly, so the
// two can be checked against each other.
struct Db : testing_support::DataDb {
  Db() { add_user("alice", "Alice"); }

  std::string add_farm(const std::string& name) {
    return data::create_farm(service, "alice", name, std::nullopt, std::nullopt, "livestock").id;
  }
  // Reads every column of the stored row, so comparing two results also catches a change in a
  // column the test did not think of. at(0) throws when no row has the id, which fails the test
  // instead of comparing against null.
  ordered_json animal(const std::string& id) {
    return select("SELECT * FROM livestocks WHERE id = $1", json::array({id})).at(0);
  }
  ordered_json create(const std::string& farm_id, const json& animal) {
    return data::create_livestock(service, farm_id, animal);
  }
};

// What the add dialog sends for a pregnant milking cow, every field filled.
const json kFullCow = {{"type", "Cattle"},
                       {"breed", "Holstein"},
                       {"tag_number", "GH-001"},
                       {"name", "Bessie"},
                       {"gender", "female"},
                       {"birth_date", "2021-03-04"},
                       {"acquisition_date", "2022-01-10"},
                       {"acquisition_type", "born"},
                       {"weight", 512.5},
                       {"weight_unit", "lbs"},
                       {"health_status", "sick"},
                       {"vaccination_status", "overdue"},
                       {"last_checkup_date", "2024-05-01"},
                       {"breeding_status", "pregnant"},
                       {"production_type", "Milk"},
                       {"current_location", "Pen 3"},
                       {"notes", "Calm"},
                       {"next_checkup_date", "2024-06-01"},
                       {"breeding_due_date", "2024-09-15"},
                       {"breeding_sire", " Duke "},
                       {"production_daily_average", 12},
                       {"production_weekly_total", 84.5},
                       {"vaccinations", "Rabies, Brucellosis"}};

// Feeds two sparse records through the insert, one with the fields left out and one with them
// present but empty, and expects the same defaults from both. A full record then shows that given
// values win over the defaults.
TEST(Livestock, CreateAppliesDefaultsAndStoresEmptiesAsNull) {
  Db db;
  const std::string farm_id = db.add_farm("Hill");

  json empties = json::object();
  // Blanks the text fields only. The three numbers pass through here (weight 512.5, daily average
  // 12, weekly total 84.5) and are replaced one by one below.
  for (const auto& [key, value] : kFullCow.items()) empties[key] = value.is_string() ? "" : value;
  // The type column is NOT NULL, so this record still needs a real value here.
  empties["type"] = "Pig";
  empties["weight"] = nullptr;
  empties["production_daily_average"] = nullptr;
  // An empty string in a number column counts as not given and must end as the default 0, just
  // like the nulls above. Other text in a number column is refused, as the next test shows with
  // "heavy".
  empties["production_weekly_total"] = "";

  // Columns a fresh record fills itself; everything else not given is NULL.
  const json defaults = {{"acquisition_type", "purchased"},
                         {"weight", 0},
                         {"weight_unit", "kg"},
                         {"health_status", "healthy"},
                         {"vaccination_status", "up_to_date"},
                         {"production_daily_average", 0},
                         {"production_weekly_total", 0}};
  struct Case {
    const char* what;
    json animal;
  };
  const Case cases[] = {
      {"only a type", {{"type", "Goat"}}},
      {"every text empty, numbers null or empty", empties},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ordered_json row = db.create(farm_id, c.animal);
    // The returned row must equal the stored one in full, so callers can use the answer without
    // reading the record again.
    EXPECT_EQ(row, db.animal(row["id"]));
    EXPECT_EQ(row["farm_id"], farm_id);
    EXPECT_EQ(row["type"], c.animal["type"]);
    const std::string created_at = row["created_at"];
    EXPECT_EQ(row["updated_at"], created_at);
    // The first ten characters of the timestamp are its YYYY-MM-DD part. Taking the day from the
    // row itself, not from a clock read here, keeps the check from failing when the test runs
    // across midnight.
    EXPECT_EQ(row["acquisition_date"], created_at.substr(0, 10)) << "today, UTC";
    // Walks the columns that came back rather than a fixed list, so a column added to the table
    // later is checked too: it must be NULL unless it is entered in defaults or skipped below.
    for (const auto& [column, value] : row.items()) {
      if (column == "id" || column == "farm_id" || column == "type" || column == "created_at" ||
          column == "updated_at" || column == "acquisition_date")
        continue;
      EXPECT_EQ(value, defaults.contains(column) ? defaults[column] : json(nullptr)) << column;
    }
  }

  const ordered_json full = db.create(farm_id, kFullCow);
  // Compares only the columns that were given; the id, farm and timestamps are not in kFullCow.
  for (const auto& [column, value] : kFullCow.items()) EXPECT_EQ(full[column], value) << column;
  EXPECT_EQ(full["breeding_sire"], " Duke ") << "the sire is kept as typed";
}

// Each refusal must come before anything is stored. The list at the end is read once for all six
// attempts, so a single stray row from one of them fails the test.
TEST(Livestock, CreateRefusesBadRecordsAndWritesNothing) {
  Db db;
  const std::string farm_id = db.add_farm("Hill");
  // The first two records carry a key that is no column, the second one shaped like SQL. The other
  // three use real columns with the wrong kind of JSON value: text for a number, a number for
  // text, and an array.
  const json refused[] = {
      {{"type", "Cattle"}, {"colour", "brown"}},
      {{"type", "Cattle"}, {"tag_number", "A1); DROP TABLE livestocks; --"}, {"x = 1 --", 1}},
      {{"type", "Cattle"}, {"weight", "heavy"}},
      {{"type", "Cattle"}, {"name", 7}},
      {{"type", "Cattle"}, {"notes", json::array({"a"})}},
  };
  for (const json& animal : refused) {
    SCOPED_TRACE(animal.dump());
    EXPECT_THROW(db.create(farm_id, animal), std::invalid_argument);
  }
  // A missing type passes the field checks and is stopped by the table's own constraint, so the
  // text is SQLite's message behind a prefix.
  EXPECT_EQ(error_of([&] {
              db.create(farm_id, {{"name", "No type"}});
            }),
            "error returned from database: (code: 1299) NOT NULL constraint failed: "
            "livestocks.type");
  EXPECT_EQ(data::get_livestock_by_farm(db.service, farm_id), ordered_json::array());
}

// Compares whole rows before and after each update, so a column that should have stayed put is
// checked as strictly as one that should have changed.
TEST(Livestock, UpdateWritesExplicitNullsAndRefusesUnknownColumns) {
  Db db;
  const std::string farm_id = db.add_farm("Hill");
  const std::string id = db.create(farm_id, kFullCow)["id"];

  // The cases run in order on one animal, and each starts from what the one before left. By the
  // third, for example, tag_number and name are already null.
  struct Case {
    const char* what;
    json changes;
    json expected_changes;  // columns that differ afterwards, updated_at aside
    // When false, expected keeps the old updated_at, so the final comparison also proves that an
    // update with nothing to write leaves the timestamp alone.
    bool moves_updated_at;
  };
  const Case cases[] = {
      {"pregnant to breeding keeps due date and sire",
       {{"breeding_status", "breeding"}, {"weight", 0}},
       {{"breeding_status", "breeding"}, {"weight", 0}},
       true},
      {"explicit nulls clear, id and created_at are never written",
       {{"id", "forged"}, {"created_at", "1999"}, {"tag_number", nullptr}, {"name", nullptr}},
       {{"tag_number", nullptr}, {"name", nullptr}},
       true},
      {"nothing left to change", {{"id", "forged"}}, json::object(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ordered_json before = db.animal(id);
    // Lets the clock move on; an update within the same tick could store an equal updated_at and
    // fail the EXPECT_NE below.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    data::update_livestock(db.service, id, c.changes);
    const ordered_json after = db.animal(id);
    // Starts from the old row and overlays the expected differences. In the first case only
    // breeding_status and weight change, and weight must become 0: zero is a value to write, not a
    // sign of "not given".
    ordered_json expected = before;
    for (const auto& [column, value] : c.expected_changes.items()) expected[column] = value;
    if (c.moves_updated_at) {
      EXPECT_NE(after["updated_at"], before["updated_at"]);
      // The new timestamp cannot be predicted, so it is only required to differ and is then copied
      // over to let the whole-row comparison pass.
      expected["updated_at"] = after["updated_at"];
    }
    EXPECT_EQ(after, expected);
  }
  EXPECT_EQ(db.animal(id)["breeding_due_date"], "2024-09-15");
  EXPECT_EQ(db.animal(id)["breeding_sire"], " Duke ");

  // Keys reach the SQL text, so anything but a livestocks column is refused and nothing written.
  const ordered_json before = db.animal(id);
  // A valid change travels with each bad key. The animal is still "sick" here, so if health_status
  // were written before the bad key was noticed, the row would show "healthy" afterwards.
  for (const char* field : {"colour", "name = 'x' --", "farm_id; DROP TABLE livestocks", ""}) {
    SCOPED_TRACE(field);
    EXPECT_THROW(
        data::update_livestock(db.service, id, {{"health_status", "healthy"}, {field, "x"}}),
        std::invalid_argument);
  }
  EXPECT_EQ(db.animal(id), before);
}

TEST(Livestock, ListsNewestFirstPerFarmAndDeletes) {
  Db db;
  const std::string farm_id = db.add_farm("Hill");
  const std::string other_farm = db.add_farm("Vale");
  std::vector<std::string> ids;
  for (const char* tag : {"A", "B", "C"}) {
    ids.push_back(db.create(farm_id, {{"type", "Sheep"}, {"tag_number", tag}})["id"]);
    // Gives each animal a creation time of its own; with equal times, newest first would not
    // settle the order.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Created last of all, so it would head the list if the farm filter were lost.
  db.create(other_farm, {{"type", "Sheep"}, {"tag_number", "Elsewhere"}});

  auto tags = [&] {
    std::vector<std::string> out;
    for (const auto& row : data::get_livestock_by_farm(db.service, farm_id))
      out.push_back(row["tag_number"]);
    return out;
  };
  EXPECT_EQ(tags(), (std::vector<std::string>{"C", "B", "A"}));
  // Removes "B", the middle one, so the rest must close up in the same order.
  data::delete_livestock(db.service, ids[1]);
  EXPECT_EQ(error_of([&] { data::delete_livestock(db.service, "no-such-animal"); }),
            "Animal not found");
  EXPECT_EQ(tags(), (std::vector<std::string>{"C", "A"}));
}

// Runs the same operations by name through the dispatcher, with JSON arguments. Where the direct
// calls throw, a failure arrives here as a Reply whose ok is false and whose error holds the text.
TEST(Livestock, CallChannel) {
  Db db;
  const std::string farm_id = db.add_farm("Hill");
  ipc::Dispatcher dispatcher;
  data::register_livestock_api(dispatcher, db.service);

  ipc::Reply created = dispatcher.dispatch("plugin:data|createLivestock",
                                           {{"farmId", farm_id}, {"animal", kFullCow}});
  ASSERT_TRUE(created.ok) << created.error;
  const std::string id = created.value["id"];
  EXPECT_EQ(created.value["production_type"], "Milk");

  // One call both sets a field and clears another with an explicit null; the listing below must
  // show both.
  ipc::Reply updated = dispatcher.dispatch(
      "plugin:data|updateLivestock",
      {{"animalId", id}, {"changes", {{"health_status", "healthy"}, {"notes", nullptr}}}});
  ASSERT_TRUE(updated.ok) << updated.error;
  ipc::Reply listed = dispatcher.dispatch("plugin:data|getLivestockByFarm", {{"farmId", farm_id}});
  ASSERT_TRUE(listed.ok) << listed.error;
  EXPECT_EQ(listed.value.at(0)["health_status"], "healthy");
  EXPECT_TRUE(listed.value.at(0)["notes"].is_null());

  const ipc::Reply unknown = dispatcher.dispatch("plugin:data|updateLivestock",
                                                 {{"animalId", id}, {"changes", {{"owner", "x"}}}});
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.error, "unknown field \"owner\" for livestocks");
  EXPECT_FALSE(dispatcher.dispatch("plugin:data|createLivestock", {{"farmId", farm_id}}).ok);
  // Digits in quotes are still text, so "9" is refused for weight and not converted.
  EXPECT_FALSE(dispatcher
                   .dispatch("plugin:data|createLivestock",
                             {{"farmId", farm_id}, {"animal", {{"type", "Pig"}, {"weight", "9"}}}})
                   .ok);

  ASSERT_TRUE(dispatcher.dispatch("plugin:data|deleteLivestock", {{"animalId", id}}).ok);
  // An empty list after the one delete also shows that the two refused creates above stored
  // nothing.
  EXPECT_EQ(dispatcher.dispatch("plugin:data|getLivestockByFarm", {{"farmId", farm_id}}).value,
            ordered_json::array());
}

}  // namespace
