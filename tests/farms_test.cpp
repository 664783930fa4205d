// Farm records and permissions on a real database: the name and edit rules, listing, the
// legacy farms table without farm_type, and that a farm never lands without its OWNER row.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/dispatcher.h"
#include "data/crops/crop_types.h"
#include "data/data_api.h"
#include "data/farms/farm_kinds.h"
#include "data/farms/farms.h"
#include "data/livestock/livestock.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

using testing_support::error_of;
using testing_support::keys_of;
using testing_support::LogCapture;

struct Db : testing_support::DataDb {
  // at(0) throws when no farm has the id, so a missing row fails the test instead of comparing as
  // empty.
  ordered_json farm_row(const std::string& farm_id) {
    return select("SELECT * FROM farms WHERE id = $1", json::array({farm_id})).at(0);
  }
  std::size_t farm_count() { return select("SELECT id FROM farms").size(); }
};

// Turns a column read back from the table into the argument update_farm takes, with NULL as
// nullopt, so a test can pass on a farm's present text unchanged.
std::optional<std::string> text_of(const ordered_json& value) {
  if (value.is_null()) return std::nullopt;
  return value.get<std::string>();
}

// alice owns "North Field"; bob owns "Ridge" and lets alice view it; carol owns "Old Mill",
// where alice's manager row is inactive; dave has no farm.
std::unique_ptr<Db> creation_world() {
  // Farms and grants go through the same calls the application uses, so each farm already has its
  // OWNER row before the extra grants are added.
  auto db = std::make_unique<Db>();
  for (const char* user : {"alice", "bob", "carol", "dave"}) db->add_user(user);
  data::create_farm(db->service, "alice", "North Field", std::nullopt, std::nullopt);
  auto ridge = data::create_farm(db->service, "bob", "Ridge", std::nullopt, std::nullopt);
  // A view-only grant is enough to make Ridge a name that alice can reach.
  db->grant("alice", ridge.id, "VIEWER");
  auto mill = data::create_farm(db->service, "carol", "Old Mill", std::nullopt, std::nullopt);
  // The last argument stores the grant as inactive, which is how a withdrawn permission is
  // represented.
  db->grant("alice", mill.id, "MANAGER", false);
  return db;
}

// A new name is checked against the farms the user has an active permission on, whatever its kind,
// and compared exactly: case and trailing blanks make a different name.
TEST(Farms, CreateRefusesNamesTheUserCanAlreadyReach) {
  struct Case {
    const char* what;
    const char* user;
    const char* name;
    bool refused;
  };
  const Case cases[] = {
      {"same name, same user", "alice", "North Field", true},
      {"letter case differs", "alice", "north field", false},
      {"trailing blank is another name", "alice", "North Field ", false},
      {"farm shared as VIEWER counts", "alice", "Ridge", true},
      {"inactive permission does not count", "alice", "Old Mill", false},
      {"another user's farm", "dave", "North Field", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh world, because an accepted creation adds a farm that would change the
    // outcome of later cases.
    auto db = creation_world();
    const std::size_t before = db->farm_count();
    std::string error = error_of(
        [&] { data::create_farm(db->service, c.user, c.name, std::nullopt, std::nullopt); });
    if (c.refused) {
      EXPECT_EQ(error, std::string("You already have a farm named \"") + c.name +
                           "\". Farm names must be unique.");
      // A refusal must also leave the table alone: the count stays at the three farms of the
      // world.
      EXPECT_EQ(db->farm_count(), before);
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(db->farm_count(), before + 1);
    }
  }
}

// Creation writes two rows, the farm and its OWNER permission, and both carry the same timestamp.
// The test compares the returned record first and the stored rows after it.
TEST(Farms, CreateWritesFarmAndOwnerPermissionAtOneInstant) {
  Db db;
  db.add_user("alice");
  data::Farm farm = data::create_farm(db.service, "alice", "Hill", std::string(""),
                                      std::string("Goats"), "livestock");
  EXPECT_EQ(farm.id.size(), 36u);
  // The length of a timestamp such as 2024-01-01T00:00:00.000Z, with milliseconds and a closing Z.
  EXPECT_EQ(farm.created_at.size(), 24u);
  EXPECT_EQ(farm.updated_at, farm.created_at);
  // The returned record keeps the empty location as it was given, although the table holds NULL
  // for it. The comparison also fixes the order of the keys, since ordered_json compares them in
  // sequence.
  EXPECT_EQ(data::to_json(farm), (ordered_json{{"id", farm.id},
                                               {"name", "Hill"},
                                               {"location", ""},
                                               {"description", "Goats"},
                                               {"farm_type", "livestock"},
                                               {"owner_id", "alice"},
                                               {"created_at", farm.created_at},
                                               {"updated_at", farm.created_at}}));

  ordered_json row = db.farm_row(farm.id);
  EXPECT_TRUE(row["location"].is_null());  // empty text is stored as NULL
  EXPECT_EQ(row["farm_type"], "livestock");
  // There is no WHERE clause, so the size check below proves that creation wrote exactly one
  // permission in the whole table.
  ordered_json permissions = db.select(
      "SELECT farm_id, user_id, permission_type, granted_at, is_active FROM farm_permissions");
  ASSERT_EQ(permissions.size(), 1u);
  EXPECT_EQ(permissions[0], (ordered_json{{"farm_id", farm.id},
                                          {"user_id", "alice"},
                                          {"permission_type", "OWNER"},
                                          {"granted_at", farm.created_at},
                                          {"is_active", 1}}));
}

// The farm and its permission must stand or fall together; here the second write is made to fail.
TEST(Farms, CreateLeavesNoFarmWhenThePermissionWriteFails) {
  Db db;
  db.add_user("alice");
  // RAISE(ABORT) undoes only the statement that fired the trigger and leaves an open transaction's
  // earlier writes in place. The farm is therefore gone afterwards only if create_farm rolls the
  // whole transaction back.
  db.execute(
      "CREATE TRIGGER refuse_permissions BEFORE INSERT ON farm_permissions "
      "BEGIN SELECT RAISE(ABORT, 'permission store is read-only'); END");
  std::string error =
      error_of([&] { data::create_farm(db.service, "alice", "Hill", std::nullopt, std::nullopt); });
  // 1811 is SQLite's extended code for a constraint raised by a trigger. Creation hands the
  // database's text to the caller, unlike update_farm, which logs it and reports a general
  // message.
  EXPECT_EQ(error, "error returned from database: (code: 1811) permission store is read-only");
  EXPECT_EQ(db.farm_count(), 0u);

  db.execute("DROP TRIGGER refuse_permissions");
  // The same name works once the trigger is gone, so the failed attempt neither left a farm
  // holding the name nor a transaction open.
  data::create_farm(db.service, "alice", "Hill", std::nullopt, std::nullopt);
  EXPECT_EQ(data::get_farms_for_user(db.service, "alice").size(), 1u);
}

// bob owns "Alpha" (A) and "Bravo" (B); alice manages both and owns "Charlie" (C); on A dave is
// a WORKER, erin a VIEWER, and frank a MANAGER whose row is inactive.
struct RenameWorld {
  std::unique_ptr<Db> db = std::make_unique<Db>();
  std::map<std::string, std::string> ids;
};

RenameWorld rename_world() {
  RenameWorld world;
  // The reference stays valid when the world is returned, because the database lives on the heap
  // and only the pointer moves.
  Db& db = *world.db;
  for (const char* user : {"alice", "bob", "dave", "erin", "frank", "gina"}) db.add_user(user);
  for (const char* name : {"Alpha", "Bravo"}) {
    // Location and description are filled in so that an edit that lost them would show up in the
    // row comparison.
    world.ids[name] = data::create_farm(db.service, "bob", name, "Valley", "Orchard").id;
    db.grant("alice", world.ids[name], "MANAGER");
  }
  world.ids["Charlie"] =
      data::create_farm(db.service, "alice", "Charlie", std::nullopt, std::nullopt).id;
  db.grant("dave", world.ids["Alpha"], "WORKER");
  db.grant("erin", world.ids["Alpha"], "VIEWER");
  db.grant("frank", world.ids["Alpha"], "MANAGER", false);
  return world;
}

// Only an active OWNER or MANAGER may edit. The new name is then checked against the farms the
// editing user owns, which is narrower than on creation, where any farm the user can reach blocks
// the name.
TEST(Farms, UpdateFollowsEditAndRenameRules) {
  const std::string no_permission = "You do not have permission to edit this farm.";
  auto duplicate = [](const std::string& name) {
    return "You already have a farm named \"" + name + "\". Farm names must be unique.";
  };
  struct Case {
    const char* what;
    const char* user;
    const char* farm;
    const char* new_name;
    std::string error;
  };
  // The pairs differ in one point each. Alice may take Bravo, which she only manages, but not
  // Charlie, which she owns; bob owns Bravo and is refused that same name. Keeping the current
  // name is no duplicate, so the farm being edited has to be left out of the check.
  const Case cases[] = {
      {"manager renames", "alice", "Alpha", "Alpha Renamed", ""},
      {"to a managed farm's name", "alice", "Alpha", "Bravo", ""},
      {"to an owned farm's name", "alice", "Alpha", "Charlie", duplicate("Charlie")},
      {"owner to another owned name", "bob", "Alpha", "Bravo", duplicate("Bravo")},
      {"owner, letter case differs", "bob", "Alpha", "bravo", ""},
      {"own current name", "alice", "Charlie", "Charlie", ""},
      {"worker", "dave", "Alpha", "Mine", no_permission},
      {"viewer", "erin", "Alpha", "Mine", no_permission},
      {"inactive manager", "frank", "Alpha", "Mine", no_permission},
      {"no permission row", "gina", "Alpha", "Mine", no_permission},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, since a successful rename would change which names are taken in
    // the next one.
    RenameWorld world = rename_world();
    Db& db = *world.db;
    const std::string farm_id = world.ids.at(c.farm);
    const ordered_json before = db.farm_row(farm_id);
    // Timestamps have millisecond precision, so without a pause the edit could fall in the same
    // millisecond as the creation and updated_at would not differ.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));

    // Passes the stored location and description back, since the edit writes both; the name is
    // then the only content that changes.
    std::string error = error_of([&] {
      data::update_farm(db.service, c.user, farm_id, c.new_name, text_of(before["location"]),
                        text_of(before["description"]));
    });
    EXPECT_EQ(error, c.error);

    ordered_json after = db.farm_row(farm_id);
    if (!c.error.empty()) {
      // Compares the whole row, so a refused edit may not even touch updated_at.
      EXPECT_EQ(after, before);
      continue;
    }
    EXPECT_NE(after["updated_at"], before["updated_at"]);
    // Starts from the old row and replaces just the two fields an edit may change here, so a
    // change in any other column fails the comparison.
    ordered_json expected = before;
    expected["name"] = c.new_name;
    expected["updated_at"] = after["updated_at"];
    EXPECT_EQ(after, expected);  // type, owner and creation time never change
  }
}

TEST(Farms, UpdateWritesEmptyTextAsNullAndReportsFailedWrites) {
  RenameWorld world = rename_world();
  Db& db = *world.db;
  const std::string charlie = world.ids["Charlie"];
  // Gives an empty text for one field and nothing for the other; both must end up as NULL.
  data::update_farm(db.service, "alice", charlie, "Charlie", std::string(""), std::nullopt);
  ordered_json row = db.farm_row(charlie);
  EXPECT_TRUE(row["location"].is_null());
  EXPECT_TRUE(row["description"].is_null());

  // Blocks every update of the table, so the permission and name checks pass and the write itself
  // fails.
  db.execute(
      "CREATE TRIGGER freeze_farms BEFORE UPDATE ON farms "
      "BEGIN SELECT RAISE(ABORT, 'farms are frozen'); END");
  LogCapture log;
  std::string error = error_of([&] {
    data::update_farm(db.service, "alice", charlie, "Chuck", std::nullopt, std::nullopt);
  });
  // The caller gets a general message, while the database's own text goes to the log, which the
  // next check reads.
  EXPECT_EQ(error, "Failed to update farm in database.");
  EXPECT_EQ(log.texts(), std::vector<std::string>{
                             "Error updating farm: error returned from database: (code: 1811) "
                             "farms are frozen"});
}

// What makes a farm active in the listing is its permission row, not the farm: the farms table has
// no such flag.
TEST(Farms, ListsActiveFarmsNewestFirstWithTheirPermission) {
  Db db;
  db.add_user("alice");
  struct Seed {
    const char* name;
    const char* created_at;
    bool active;
  };
  // Deliberately out of date order, so that neither insertion order nor its reverse gives the
  // expected list. The withdrawn one is the newest and would come first if it were not filtered
  // out.
  const Seed seeds[] = {{"January", "2024-01-01T00:00:00.000Z", true},
                        {"March", "2024-03-01T00:00:00.000Z", true},
                        {"Withdrawn", "2024-04-01T00:00:00.000Z", false},
                        {"February", "2024-02-01T00:00:00.000Z", true}};
  for (const Seed& seed : seeds) {
    const std::string id = db.service.generate_id();
    // Inserted by SQL because create_farm stamps the current time and the order needs chosen
    // dates. $3 is used twice, so creation and update time are equal.
    db.execute(
        "INSERT INTO farms (id, name, farm_type, owner_id, created_at, updated_at) "
        "VALUES ($1, $2, 'crop', 'alice', $3, $3)",
        nlohmann::json::array({id, seed.name, seed.created_at}));
    db.grant("alice", id, "OWNER", seed.active);
  }

  ordered_json rows = data::get_farms_for_user(db.service, "alice");
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(row["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"March", "February", "January"}));
  // Fixes both the set of columns and their order, with the farm's own fields before those of the
  // permission.
  EXPECT_EQ(keys_of(rows.at(0)),
            (std::vector<std::string>{"id", "name", "location", "description", "farm_type",
                                      "created_at", "updated_at", "permission_id",
                                      "permission_type", "granted_at", "is_active"}));
  EXPECT_EQ(rows[0]["permission_type"], "OWNER");
  EXPECT_EQ(rows[0]["is_active"], 1);
  // An unknown user gets an empty list, not an error.
  EXPECT_EQ(data::get_farms_for_user(db.service, "nobody"), ordered_json::array());
}

// A user has at most one permission row per farm, so a second grant overwrites the first instead
// of adding to it.
TEST(Farms, SavingAPermissionForTheSamePairReplacesIt) {
  Db db;
  db.add_user("alice");
  db.add_user("bob");
  auto farm = data::create_farm(db.service, "alice", "Hill", std::nullopt, std::nullopt);
  db.grant("bob", farm.id, "VIEWER");
  // Changes both the kind and the active flag, so the check below would notice if only one of them
  // were replaced.
  db.grant("bob", farm.id, "MANAGER", false);
  ordered_json rows =
      db.select("SELECT permission_type, is_active FROM farm_permissions WHERE user_id = 'bob'");
  EXPECT_EQ(rows, (ordered_json::array({{{"permission_type", "MANAGER"}, {"is_active", 0}}})));
}

TEST(Farms, LegacyTableWithoutFarmTypeFallsBack) {
  Db db;
  db.add_user("alice");
  // The upgrades ran on open; rebuild farms as databases before farm_type had it.
  db.execute("DROP TABLE farms");
  // The same table without farm_type, which makes the statements that name the column fail and
  // sends creation and listing down their fallback paths.
  db.execute(
      "CREATE TABLE farms (id TEXT PRIMARY KEY, name TEXT NOT NULL, location TEXT, "
      "description TEXT, owner_id TEXT NOT NULL, created_at TEXT NOT NULL, "
      "updated_at TEXT NOT NULL)");

  // Captures from here on, so the log holds only what the two calls below write.
  LogCapture log;
  data::Farm farm =
      data::create_farm(db.service, "alice", "Old Farm", "Hills", std::nullopt, "livestock");
  EXPECT_EQ(farm.farm_type, "livestock");  // the record as built; the table cannot hold it
  EXPECT_EQ(db.farm_row(farm.id)["name"], "Old Farm");

  ordered_json rows = data::get_farms_for_user(db.service, "alice");
  ASSERT_EQ(rows.size(), 1u);
  // Reported as the default although livestock was asked for, because the old table has no place
  // to keep the type.
  EXPECT_EQ(rows[0]["farm_type"], "crop");
  EXPECT_EQ(rows[0]["location"], "Hills");
  // The same keys in the same order as with the current table, so a reader of the list need not
  // know which one it came from.
  EXPECT_EQ(keys_of(rows[0]),
            (std::vector<std::string>{"id", "name", "location", "description", "farm_type",
                                      "created_at", "updated_at", "permission_id",
                                      "permission_type", "granted_at", "is_active"}));
  // One line for the insert and one for the query, in the order the calls were made.
  EXPECT_EQ(log.texts(),
            (std::vector<std::string>{"farm_type column not found, falling back to legacy insert",
                                      "farm_type column not found, falling back to legacy query"}));
}

// Runs the farm calls through the dispatcher by name with JSON arguments, which adds what direct
// calls cannot show: argument names, checks of their kind, defaults and the shape of the reply.
TEST(Farms, CallChannel) {
  Db db;
  db.add_user("alice");
  ipc::Dispatcher dispatcher;
  data::register_farms_api(dispatcher, db.service);

  // An optional text may be null or left out: location is null here, and the description and type
  // are absent.
  ipc::Reply created = dispatcher.dispatch(
      "plugin:data|createFarm", {{"userId", "alice"}, {"name", "Hill"}, {"location", nullptr}});
  ASSERT_TRUE(created.ok) << created.error;
  EXPECT_EQ(keys_of(created.value),
            (std::vector<std::string>{"id", "name", "location", "description", "farm_type",
                                      "owner_id", "created_at", "updated_at"}));
  // Without a type in the call, a new farm becomes a crop farm.
  EXPECT_EQ(created.value["farm_type"], "crop");
  const std::string farm_id = created.value["id"];

  ipc::Reply renamed = dispatcher.dispatch(
      "plugin:data|updateFarm", {{"userId", "alice"}, {"farmId", farm_id}, {"name", "Ridge"}});
  ASSERT_TRUE(renamed.ok) << renamed.error;
  // A successful rename answers with null, so ok is the only sign of success.
  EXPECT_TRUE(renamed.value.is_null());

  ipc::Reply listed = dispatcher.dispatch("plugin:data|getFarmsForUser", {{"userId", "alice"}});
  ASSERT_TRUE(listed.ok) << listed.error;
  EXPECT_EQ(listed.value.at(0)["name"], "Ridge");

  // The whole-row writes act for the signed-in account: a new farm is its own, and a
  // permission is a grant under the people rules (the row's id is the host's).
  db.add_user("bob");
  // The CASE has no ELSE, so every other user's token becomes NULL and alice is left as the only
  // account with a session.
  db.execute("UPDATE users SET token = CASE WHEN id = 'alice' THEN 'session' END");
  // The farm names bob as its owner, but the stored owner must be alice: the session decides, not
  // the payload.
  ipc::Reply saved =
      dispatcher.dispatch("plugin:data|saveFarm", {{"farm",
                                                    {{"id", "f2"},
                                                     {"name", "Pond"},
                                                     {"farm_type", "crop"},
                                                     {"owner_id", "bob"},
                                                     {"created_at", "2024-01-01T00:00:00.000Z"},
                                                     {"updated_at", "2024-01-01T00:00:00.000Z"}}}});
  ASSERT_TRUE(saved.ok) << saved.error;
  EXPECT_EQ(db.select("SELECT owner_id FROM farms WHERE id = 'f2'")[0]["owner_id"], "alice");
  // Succeeds because the previous call made alice the owner of f2, so she may grant bob access to
  // it.
  ipc::Reply granted = dispatcher.dispatch("plugin:data|saveFarmPermission",
                                           {{"permission",
                                             {{"id", "p2"},
                                              {"farm_id", "f2"},
                                              {"user_id", "bob"},
                                              {"permission_type", "VIEWER"},
                                              {"granted_at", "2024-01-01T00:00:00.000Z"},
                                              {"is_active", true}}}});
  ASSERT_TRUE(granted.ok) << granted.error;
  EXPECT_EQ(db.select("SELECT permission_type, is_active FROM farm_permissions WHERE farm_id = "
                      "'f2' AND user_id = 'bob'"),
            ordered_json::parse(R"([{"permission_type": "VIEWER", "is_active": 1}])"));

  // Wrong kinds and missing fields are refused before any SQL runs.
  const std::pair<const char*, json> bad_calls[] = {
      {"plugin:data|createFarm", {{"userId", "alice"}, {"name", 5}}},
      {"plugin:data|updateFarm", {{"userId", "alice"}, {"farmId", farm_id}}},
      {"plugin:data|saveFarm", {{"farm", {{"id", "f3"}, {"name", "X"}}}}},
      {"plugin:data|saveFarm", {{"farm", {{"id", "f3"}, {"name", {1, 2}}}}}},
      {"plugin:data|saveFarmPermission", {{"permission", {{"id", "p3"}, {"is_active", "yes"}}}}},
  };
  for (const auto& [name, args] : bad_calls) {
    SCOPED_TRACE(args.dump());
    ipc::Reply reply = dispatcher.dispatch(name, args);
    EXPECT_FALSE(reply.ok);
    EXPECT_FALSE(reply.error.empty());
  }
  // Ridge and f2 are the only farms, so none of the refused calls left an f3 behind.
  EXPECT_EQ(db.farm_count(), 2u);
}

// Widening a farm to mixed is accepted, while narrowing is refused as long as it has records the
// new type would hide.
TEST(Farms, MixedFarmsKeepBothAndATypeNarrowsOnlyWhenNothingIsHidden) {
  for (const char* type : {"crop", "livestock", "mixed"}) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(data::is_farm_type(type));
    // Crop and mixed farms keep crops, livestock and mixed farms keep animals; only mixed passes
    // both checks.
    EXPECT_EQ(data::keeps_crops(type), std::string(type) != "livestock");
    EXPECT_EQ(data::keeps_livestock(type), std::string(type) != "crop");
  }
  EXPECT_FALSE(data::is_farm_type("orchard"));

  Db db;
  db.add_user("alice");
  const std::string farm =
      data::create_farm(db.service, "alice", "Hill", std::nullopt, std::nullopt, "crop").id;
  // Returns the error text, or an empty string when the change went through. Name and the other
  // fields stay the same, so only the type is tested.
  const auto change = [&](const char* type) {
    return error_of([&] {
      data::update_farm(db.service, "alice", farm, "Hill", std::nullopt, std::nullopt, type);
    });
  };
  // The farm now has a crop type but no cycle, which is already enough to block the change to
  // livestock further down.
  data::create_crop_type(db.service, farm,
                         {{"name", "Maize"}, {"yield_unit", "kg"}, {"area_unit", "acres"}});
  EXPECT_EQ(change("mixed"), "");
  // Comes after the change to mixed, so the farm has something of both kinds when the refusals are
  // tried.
  data::create_livestock(db.service, farm, {{"type", "goat"}, {"acquisition_date", "2025-01-01"}});
  EXPECT_EQ(db.farm_row(farm)["farm_type"], "mixed");

  struct Case {
    const char* type;
    std::string error;
  };
  // The one goat blocks crop and the Maize type blocks livestock. The last is refused for the
  // unknown word itself, whatever the farm holds.
  const Case refusals[] = {
      {"crop",
       "Hill still has 1 animal: keep it a mixed farm, or remove them before making it a "
       "crop farm."},
      {"livestock",
       "Hill still has crop types or cycles: keep it a mixed farm, or remove them "
       "before making it a livestock farm."},
      {"orchard", "Invalid farm type: orchard (expected crop, livestock or mixed)"},
  };
  for (const Case& refusal : refusals) {
    SCOPED_TRACE(refusal.type);
    EXPECT_EQ(change(refusal.type), refusal.error);
    EXPECT_EQ(db.farm_row(farm)["farm_type"], "mixed");
  }
  // Without a type the edit keeps it.
  data::update_farm(db.service, "alice", farm, "Hill farm", std::nullopt, std::nullopt);
  // The rename gave no type, and the farm stays mixed instead of falling back to the default used
  // on creation.
  EXPECT_EQ(db.farm_row(farm)["farm_type"], "mixed");
}

}  // namespace
