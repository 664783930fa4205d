/*
 * Sends the host commands through a real dispatcher and checks the JSON that comes back. The
 * fixture registers the commands anew for each test with a fixed database path. Two helpers wrap
 * the dispatch: one expects success and hands back the value, the other expects a refusal and
 * hands back the error text. On top of them the tests compare constant answers, the shape of newly
 * built farm and crop records, the errors for missing or mistyped arguments, and the order of the
 * record keys.
 */
#include "host/commands.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "tests/test_support.h"

namespace {

using nlohmann::json;
using testing_support::keys_of;

// Matches a lower-case version 4 UUID: the third group must start with 4 and the fourth with 8, 9,
// a or b. Upper-case digits do not match.
const std::regex kUuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
// Wants exactly nine fractional digits and a final Z, as in 2024-04-01T06:30:00.000000000Z;
// milliseconds or a +00:00 offset do not match.
const std::regex kUtc(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{9}Z$)");

class HostCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { host::register_host_commands(dispatcher, "/data/farm/acrewise.db"); }

  json ok(const std::string& name, const json& args = json::object()) {
    ipc::Reply reply = dispatcher.dispatch(name, args);
    // EXPECT does not end the test, so after an unexpected refusal the caller carries on with
    // whatever value the reply holds.
    EXPECT_TRUE(reply.ok) << name << ": " << reply.error;
    return reply.value;
  }
  std::string refused(const std::string& name, const json& args) {
    ipc::Reply reply = dispatcher.dispatch(name, args);
    EXPECT_FALSE(reply.ok) << name;
    return reply.error;
  }

  ipc::Dispatcher dispatcher;
};

TEST_F(HostCommandsTest, FixedAnswers) {
  const std::pair<const char*, json> cases[] = {
      {"logout", nullptr},
      {"get_current_user", nullptr},
      {"is_online", false},
      {"get_farms", json::array()},
      {"get_crops_for_farm", json::array()},
      {"get_database_path", "/data/farm/acrewise.db"},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(ok(name, {{"farmId", "f1"}}), expected) << name;
  }
}

TEST_F(HostCommandsTest, LoginOfflineAlwaysPointsToLocalAccounts) {
  EXPECT_EQ(refused("login_offline", {{"email", "a@b.c"}, {"password", "secret"}}),
            "use_local_auth");
  EXPECT_EQ(refused("login_offline", {{"email", ""}, {"password", ""}}), "use_local_auth");
  // Missing arguments fail before the command runs.
  EXPECT_NE(refused("login_offline", {{"email", "a@b.c"}}), "use_local_auth");
}

TEST_F(HostCommandsTest, CreateFarmBuildsAFreshRecordAndStoresNothing) {
  json first = ok("create_farm", {{"name", "North Field"}});
  json second = ok("create_farm",
                   {{"name", "North Field"}, {"location", "Tamale"}, {"description", nullptr}});
  EXPECT_EQ(first["error_message"], nullptr);
  // A const json reference can read only keys that exist, so the optional fields below must be
  // present as explicit nulls.
  const json& farm = first["farm"];
  EXPECT_TRUE(std::regex_match(farm["id"].get<std::string>(), kUuid)) << farm["id"];
  EXPECT_NE(farm["id"], second["farm"]["id"]);
  EXPECT_EQ(farm["name"], "North Field");
  EXPECT_EQ(farm["location"], nullptr);
  EXPECT_EQ(farm["description"], nullptr);
  EXPECT_EQ(farm["owner_id"], "local");
  EXPECT_TRUE(std::regex_match(farm["created_at"].get<std::string>(), kUtc)) << farm["created_at"];
  EXPECT_EQ(farm["created_at"], farm["updated_at"]);
  // The seven keys are id, name, location, description, owner_id and the two timestamps.
  EXPECT_EQ(farm.size(), 7u);
  EXPECT_EQ(second["farm"]["location"], "Tamale");
  EXPECT_EQ(ok("get_farms"), json::array());

  EXPECT_FALSE(refused("create_farm", json::object()).empty());
  // A location of the wrong type is refused even though the argument may be left out.
  EXPECT_FALSE(refused("create_farm", {{"name", "x"}, {"location", 3}}).empty());
}

TEST_F(HostCommandsTest, CreateCropNeedsItsUnits) {
  json base = {{"farmId", "f1"}, {"name", "Maize"}, {"areaUnit", "acres"}, {"yieldUnit", "kg"}};
  json crop = ok("create_crop", base);
  EXPECT_TRUE(std::regex_match(crop["id"].get<std::string>(), kUuid));
  EXPECT_EQ(crop["farm_id"], "f1");
  EXPECT_EQ(crop["name"], "Maize");
  EXPECT_EQ(crop["area_unit"], "acres");
  EXPECT_EQ(crop["yield_unit"], "kg");
  EXPECT_EQ(crop["status"], "planted");
  for (const char* empty :
       {"variety", "planting_date", "expected_harvest_date", "actual_harvest_date", "area_planted",
        "yield_expected", "yield_actual", "notes"}) {
    EXPECT_EQ(crop[empty], nullptr) << empty;
  }
  EXPECT_EQ(crop["created_at"], crop["updated_at"]);
  // Sixteen is six filled fields, eight nulls and two timestamps.
  EXPECT_EQ(crop.size(), 16u);

  json full = base;
  // Arguments use camel case while the record uses snake case, so plantingDate must come back as
  // planting_date.
  full.update({{"variety", "Obatanpa"},
               {"plantingDate", "2024-04-01"},
               {"expectedHarvestDate", "2024-08-01"},
               {"areaPlanted", 2.5},
               {"yieldExpected", 1200},
               {"notes", "rain-fed"}});
  json filled = ok("create_crop", full);
  EXPECT_EQ(filled["variety"], "Obatanpa");
  EXPECT_EQ(filled["planting_date"], "2024-04-01");
  EXPECT_EQ(filled["expected_harvest_date"], "2024-08-01");
  EXPECT_EQ(filled["area_planted"], 2.5);
  EXPECT_EQ(filled["yield_expected"], 1200);
  EXPECT_EQ(filled["notes"], "rain-fed");
  EXPECT_EQ(filled["actual_harvest_date"], nullptr);

  for (const char* required : {"farmId", "name", "areaUnit", "yieldUnit"}) {
    // A new copy of the base for each round leaves exactly one key missing, so the error has to
    // name that key.
    json missing = base;
    missing.erase(required);
    EXPECT_NE(refused("create_crop", missing).find(required), std::string::npos) << required;
  }
  json mistyped = base;
  // A number in quotes is refused, not converted.
  mistyped["areaPlanted"] = "2.5";
  EXPECT_NE(refused("create_crop", mistyped).find("areaPlanted"), std::string::npos);
}

TEST_F(HostCommandsTest, RecordsKeepTheirDocumentedKeyOrder) {
  // The reply is read directly because the ok helper returns nlohmann::json, whose objects sort
  // their keys and would lose the order under test.
  auto farm = dispatcher.dispatch("create_farm", {{"name", "North"}});
  ASSERT_TRUE(farm.ok) << farm.error;
  EXPECT_EQ(keys_of(farm.value), (std::vector<std::string>{"farm", "error_message"}));
  EXPECT_EQ(keys_of(farm.value["farm"]),
            (std::vector<std::string>{"id", "name", "location", "description", "owner_id",
                                      "created_at", "updated_at"}));
  auto crop = dispatcher.dispatch(
      "create_crop",
      {{"farmId", "f"}, {"name", "Maize"}, {"areaUnit", "acres"}, {"yieldUnit", "kg"}});
  ASSERT_TRUE(crop.ok) << crop.error;
  EXPECT_EQ(keys_of(crop.value).front(), "id");
  EXPECT_EQ(keys_of(crop.value).back(), "updated_at");
}

}  // namespace
