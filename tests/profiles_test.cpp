// User profiles on a real database: defaults with the account's name on first read, one row per
// user, and the conversions of a save.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "data/accounts/profiles.h"
#include "data/data_api.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

using testing_support::DataDb;
using testing_support::keys_of;

// The on/off fields. A freshly created profile returns them as booleans, but a stored row returns
// them as 1 or 0, so the first test converts this list before comparing.
const char* const kSwitches[] = {"email_notifications", "push_notifications", "task_reminders",
                                 "maintenance_alerts",  "low_stock_alerts",   "expense_alerts",
                                 "share_usage_data",    "analytics",          "crash_reports"};

TEST(Profiles, FirstReadCreatesDefaultsWithTheAccountsName) {
  DataDb db;
  db.add_user("ama", "Ama Mensah");
  // The plain read does not create anything; a user without a profile gets null.
  EXPECT_TRUE(data::get_user_profile(db.service, "ama").is_null());

  ordered_json created = data::get_or_create_user_profile(db.service, "ama", "Ama Mensah");
  const std::string now = created["created_at"];
  ordered_json expected = ordered_json::parse(R"({
    "id": null, "user_id": "ama", "full_name": "Ama Mensah", "language_pref": "en",
    "timezone": "UTC", "theme": "system", "email_notifications": true,
    "push_notifications": true, "task_reminders": true, "maintenance_alerts": true,
    "low_stock_alerts": true, "expense_alerts": false, "share_usage_data": false,
    "analytics": false, "crash_reports": false, "auto_save_interval": 5, "cache_size": 100,
    "interface_density": "comfortable", "font_size": "medium", "created_at": null,
    "updated_at": null})");
  // The id and the times are generated, so the nulls in the template are filled from the reply.
  // Using one value for both times also checks that they are equal.
  expected["id"] = created["id"];
  expected["created_at"] = now;
  expected["updated_at"] = now;
  EXPECT_EQ(created, expected);
  // 36 characters is the length of a UUID written with its hyphens.
  EXPECT_EQ(created["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(now.size(), 24u);

  // Read back: switches as 1/0, plus the unused measurement_unit at its column default.
  ordered_json stored = data::get_or_create_user_profile(db.service, "ama", "Someone Else");
  for (const char* flag : kSwitches) expected[flag] = expected[flag].get<bool>() ? 1 : 0;
  // A new key goes to the end of an ordered_json, and the comparison looks at order, so this
  // expects measurement_unit as the last column of the row.
  expected["measurement_unit"] = "imperial";
  // The name is still Ama Mensah: the name passed in counts only when the profile is created, and
  // "Someone Else" is ignored for an existing one.
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(db.select("SELECT id FROM profiles").size(), 1u);
}

TEST(Profiles, SaveUpdatesTheUsersRowInPlaceAndConvertsValues) {
  DataDb db;
  db.add_user("ama", "Ama Mensah");
  json record = data::create_user_profile(db.service, "ama", "Ama Mensah");
  const json id = record["id"];
  // The row is found by user_id, so this different id must not replace the stored one.
  record["id"] = "replacement";
  // Empty text should become null, and the switches are given as a mix of 0, true and 1, which
  // should be stored as 0, 1 and 1.
  record["full_name"] = "";
  record["analytics"] = 0;
  record["expense_alerts"] = true;
  record["share_usage_data"] = 1;
  record["theme"] = "dark";
  // The caller's update time is stored as given, not replaced with the current time.
  record["updated_at"] = "2030-01-01T00:00:00.000Z";
  data::save_user_profile(db.service, record);

  ordered_json rows = db.select("SELECT * FROM profiles");
  // user_id is unique: the account's row is updated in place and keeps its id.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["id"], id);
  EXPECT_TRUE(rows[0]["full_name"].is_null());
  EXPECT_EQ(rows[0]["analytics"], 0);
  EXPECT_EQ(rows[0]["expense_alerts"], 1);
  EXPECT_EQ(rows[0]["share_usage_data"], 1);
  EXPECT_EQ(rows[0]["theme"], "dark");
  EXPECT_EQ(rows[0]["updated_at"], "2030-01-01T00:00:00.000Z");
  EXPECT_EQ(rows[0]["created_at"], record["created_at"]);

  // Each pair spoils one field of an otherwise valid record, either with the wrong type or, for
  // the id, with null.
  const std::pair<const char*, json> bad_fields[] = {{"id", nullptr},
                                                     {"full_name", 42},
                                                     {"analytics", "on"},
                                                     {"cache_size", "big"},
                                                     {"user_id", json::array()}};
  for (const auto& [field, value] : bad_fields) {
    SCOPED_TRACE(field);
    json bad = record;
    // Set before the field under test, so that the id case can overwrite it with null.
    bad["id"] = "bad";
    bad[field] = value;
    EXPECT_THROW(data::save_user_profile(db.service, bad), std::invalid_argument);
  }
  EXPECT_EQ(db.select("SELECT id FROM profiles")[0]["id"], id);
}

TEST(Profiles, CallChannel) {
  DataDb db;
  db.add_user("ama", "Ama Mensah");
  ipc::Dispatcher dispatcher;
  data::register_profiles_api(dispatcher, db.service);

  ipc::Reply none = dispatcher.dispatch("plugin:data|getUserProfile", {{"userId", "ama"}});
  ASSERT_TRUE(none.ok) << none.error;
  EXPECT_TRUE(none.value.is_null());

  ipc::Reply created = dispatcher.dispatch("plugin:data|getOrCreateUserProfile",
                                           {{"userId", "ama"}, {"fullName", "Ama Mensah"}});
  ASSERT_TRUE(created.ok) << created.error;
  EXPECT_EQ(keys_of(created.value).front(), "id");
  // One key fewer than a stored row has: measurement_unit appears only when the profile is read
  // back.
  EXPECT_EQ(keys_of(created.value).size(), 21u);

  // The created profile is sent back with its switches still booleans, the way a page would save
  // what it was given.
  json record = created.value;
  record["font_size"] = "large";
  ASSERT_TRUE(dispatcher.dispatch("plugin:data|saveUserProfile", {{"profile", record}}).ok);
  ipc::Reply read = dispatcher.dispatch("plugin:data|getUserProfile", {{"userId", "ama"}});
  EXPECT_EQ(read.value["font_size"], "large");

  ipc::Reply again = dispatcher.dispatch("plugin:data|createUserProfile",
                                         {{"userId", "ama"}, {"fullName", "Ama M."}});
  // Creating a profile for a user who has one succeeds and changes the name, instead of failing on
  // the unique user_id.
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(db.select("SELECT full_name FROM profiles")[0]["full_name"], "Ama M.");

  // A missing fullName and a profile that is not an object are both refused through the reply, not
  // by an exception.
  EXPECT_FALSE(dispatcher.dispatch("plugin:data|createUserProfile", {{"userId", "ama"}}).ok);
  EXPECT_FALSE(dispatcher.dispatch("plugin:data|saveUserProfile", {{"profile", "x"}}).ok);
}

}  // namespace
