// Farm settings on a real database: defaults on first read, one row per farm, the overlay of a
// partial edit, and who may edit.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/dispatcher.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "data/farms/settings.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

using testing_support::error_of;
using testing_support::keys_of;

// Each test builds its own Db, so the row counts checked below start from an empty settings table.
// Tests add the owner with add_user before calling add_farm.
struct Db : testing_support::DataDb {
  std::string add_farm(const std::string& owner) {
    return data::create_farm(service, owner, "Farm of " + owner, std::nullopt, std::nullopt).id;
  }
  // Reads the whole table and not one farm's rows, so a stray row written for another farm would
  // also show up in the counts.
  ordered_json settings_rows() { return select("SELECT * FROM farm_settings ORDER BY id"); }
};

// The comparison with keys_of is by position, so a new column must be added here at the place it
// has in the record. area_unit comes after updated_at, not beside measurement_unit.
const std::vector<std::string> kColumnOrder = {"id",
                                               "farm_id",
                                               "currency",
                                               "measurement_unit",
                                               "timezone",
                                               "language",
                                               "fiscal_year_start",
                                               "task_reminders",
                                               "weather_alerts",
                                               "inventory_thresholds",
                                               "equipment_maintenance",
                                               "financial_alerts",
                                               "harvest_reminders",
                                               "working_hours_start",
                                               "working_hours_end",
                                               "break_duration",
                                               "overtime_rate",
                                               "budget_categories",
                                               "tax_rate",
                                               "payment_terms",
                                               "planting_schedule",
                                               "irrigation_mode",
                                               "feeding_schedule",
                                               "breeding_program",
                                               "created_at",
                                               "updated_at",
                                               "area_unit"};

// Calls get_or_create twice to take both of its paths: the first call builds and stores the
// defaults, the second finds the stored row and returns that.
TEST(FarmSettings, FirstReadCreatesTheDefaults) {
  Db db;
  db.add_user("alice");
  const std::string farm_id = db.add_farm("alice");
  // A plain read answers null and creates nothing. This has to run before get_or_create, which
  // would leave a row to find.
  EXPECT_TRUE(data::get_farm_settings(db.service, farm_id).is_null());

  ordered_json created = data::get_or_create_farm_settings(db.service, farm_id);
  const std::string id = created["id"];
  const std::string now = created["created_at"];
  // The id and the time differ on each run, so only their lengths are checked. 24 characters is
  // the length of a UTC time with milliseconds, such as 1999-01-01T00:00:00.000Z.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(now.size(), 24u);
  EXPECT_EQ(keys_of(created), kColumnOrder);
  // The record as built holds true/false and null where the stored row holds 1/0 and NULL.
  ordered_json expected = ordered_json::parse(R"({
    "id": null, "farm_id": null, "currency": "GHS", "measurement_unit": "metric",
    "timezone": "UTC", "language": "en", "fiscal_year_start": "january",
    "task_reminders": true, "weather_alerts": true, "inventory_thresholds": true,
    "equipment_maintenance": true, "financial_alerts": true, "harvest_reminders": true,
    "working_hours_start": "08:00", "working_hours_end": "17:00", "break_duration": 60,
    "overtime_rate": 1.5, "budget_categories": "default", "tax_rate": 0, "payment_terms": 30,
    "planting_schedule": null, "irrigation_mode": null, "feeding_schedule": null,
    "breeding_program": null, "created_at": null, "updated_at": null, "area_unit": "hectares"})");
  // These four nulls in the literal are placeholders filled from this run, while the nulls of the
  // schedules, irrigation and breeding are real defaults. Using one value for both times also
  // demands that created_at and updated_at are equal on a new record.
  expected["id"] = id;
  expected["farm_id"] = farm_id;
  expected["created_at"] = now;
  expected["updated_at"] = now;
  EXPECT_EQ(created, expected);

  // The row now exists, so this call returns what the database holds. Its key order must match
  // that of the record as built.
  ordered_json stored = data::get_or_create_farm_settings(db.service, farm_id);
  EXPECT_EQ(keys_of(stored), kColumnOrder);
  // JSON true and the number 1 do not compare equal, so the flags must be replaced before the
  // stored row can match.
  for (const char* flag : {"task_reminders", "weather_alerts", "inventory_thresholds",
                           "equipment_maintenance", "financial_alerts", "harvest_reminders"}) {
    expected[flag] = 1;
  }
  EXPECT_EQ(stored, expected);
  // JSON equality treats 60 and 60.0 as the same, so the comparison above would not notice a break
  // stored as a fraction. The type is checked on its own.
  EXPECT_TRUE(stored["break_duration"].is_number_integer());
  // Two calls, one row: the second call did not insert again.
  EXPECT_EQ(db.settings_rows().size(), 1u);
}

// Saves a whole record over an existing row, then tries the same record with one field of the
// wrong type at a time.
TEST(FarmSettings, SaveUpdatesTheFarmsRowInPlaceAndChecksTypes) {
  Db db;
  db.add_user("alice");
  const std::string farm_id = db.add_farm("alice");
  ordered_json first = data::create_farm_settings(db.service, farm_id);

  // Plain json sorts its keys, so the record no longer has the column order and the save must find
  // its fields by name.
  json record = first;
  record["id"] = "another-id";
  // One flag is given as false and the next as 0. Both forms are accepted and both are stored as
  // 0.
  record["weather_alerts"] = false;
  record["harvest_reminders"] = 0;
  // An empty schedule is stored as NULL, while "CUSTOM:" with nothing after the colon is still
  // text and is kept as it is.
  record["planting_schedule"] = "";
  record["feeding_schedule"] = "CUSTOM:";
  data::save_farm_settings(db.service, record);

  ordered_json rows = db.settings_rows();
  // farm_id is unique: the farm's row is updated in place and keeps its id; nothing is deleted.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["id"], first["id"]);
  EXPECT_EQ(rows[0]["weather_alerts"], 0);
  EXPECT_EQ(rows[0]["harvest_reminders"], 0);
  // This flag was not touched: it is still the true that create_farm_settings returned, and the
  // save turns it into 1.
  EXPECT_EQ(rows[0]["task_reminders"], 1);
  EXPECT_TRUE(rows[0]["planting_schedule"].is_null());
  EXPECT_EQ(rows[0]["feeding_schedule"], "CUSTOM:");

  // Each pair breaks one rule: the id may not be null, text fields refuse numbers, arrays and
  // objects, and flags and numbers refuse words.
  const std::pair<const char*, json> bad_fields[] = {{"id", nullptr},
                                                     {"currency", 840},
                                                     {"task_reminders", "yes"},
                                                     {"break_duration", "sixty"},
                                                     {"feeding_schedule", json::array()},
                                                     {"created_at", json::object()}};
  for (const auto& [field, value] : bad_fields) {
    SCOPED_TRACE(field);
    json bad = record;
    // The order of these two assignments matters. In the first case bad[field] puts null over
    // "bad"; the other way round the id would be valid text again and the case would test nothing.
    bad["id"] = "bad";
    bad[field] = value;
    // error_of gives an empty string when nothing was thrown, so any message counts as a refusal
    // here.
    EXPECT_NE(error_of([&] { data::save_farm_settings(db.service, bad); }), "");
  }
  EXPECT_EQ(db.settings_rows()[0]["id"], first["id"]);
}

// Each case has one user create the farm and another edit it, so the right to edit rests on the
// granted permission alone. An inactive MANAGER row counts for as little as no row.
TEST(FarmSettings, OnlyOwnersAndManagersMayEdit) {
  const std::string refused = "You do not have permission to edit this farm settings.";
  struct Case {
    const char* type;  // nullptr: no permission row at all
    bool active;
    std::string error;
  };
  const Case cases[] = {
      {"OWNER", true, ""},       {"MANAGER", true, ""},       {"WORKER", true, refused},
      {"VIEWER", true, refused}, {"MANAGER", false, refused}, {nullptr, true, refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type ? c.type : "none") + (c.active ? "" : " (inactive)"));
    // A new database for each case keeps the permissions and settings rows of one case out of the
    // next.
    Db db;
    db.add_user("owner");
    db.add_user("user");
    const std::string farm_id = db.add_farm("owner");
    if (c.type != nullptr) db.grant("user", farm_id, c.type, c.active);

    std::string error = error_of([&] {
      // The farm has no settings yet, so an accepted edit has to create the row as well as change
      // it. That is why the row count tells the two outcomes apart.
      data::update_farm_settings(db.service, "user", farm_id, {{"currency", "USD"}});
    });
    EXPECT_EQ(error, c.error);
    ordered_json rows = db.settings_rows();
    if (c.error.empty()) {
      // Stops before rows[0] is read if the edit created no row.
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0]["currency"], "USD");
    } else {
      EXPECT_TRUE(rows.empty());  // a refused edit creates nothing either
    }
  }
}

TEST(FarmSettings, UpdateOverlaysChangesAndKeepsIdentity) {
  Db db;
  db.add_user("alice");
  const std::string farm_id = db.add_farm("alice");

  // First edit of a farm without settings: defaults, then the changes, in one write.
  data::update_farm_settings(db.service, "alice", farm_id,
                             {{"currency", "CUSTOM:NGN"},
                              {"task_reminders", false},
                              {"break_duration", 45},
                              {"planting_schedule", "spring"},
                              {"irrigation_mode", "automatic"},
                              {"feeding_schedule", ""},
                              {"breeding_program", nullptr},
                              {"id", "forged"},
                              {"farm_id", farm_id},
                              {"created_at", "1999-01-01T00:00:00.000Z"}});
  // The changes mixed three kinds of field: values to apply, emptied ones given as "" or null, and
  // identity fields. The row is read back from the database, so flags appear as 0 and 1.
  ordered_json first = data::get_farm_settings(db.service, farm_id);
  EXPECT_EQ(first["currency"], "CUSTOM:NGN");
  EXPECT_EQ(first["task_reminders"], 0);
  // Not among the changes, so the default true was stored.
  EXPECT_EQ(first["weather_alerts"], 1);
  EXPECT_EQ(first["break_duration"], 45);
  EXPECT_EQ(first["planting_schedule"], "spring");
  EXPECT_TRUE(first["feeding_schedule"].is_null());
  EXPECT_TRUE(first["breeding_program"].is_null());
  // Naming the farm's own id in the changes is allowed; only a different farm_id is refused, as
  // shown at the end of this test.
  EXPECT_EQ(first["farm_id"], farm_id);
  // A given id or created_at is dropped without an error, and the rest of the edit still goes
  // through.
  EXPECT_NE(first["id"], "forged");
  EXPECT_NE(first["created_at"], "1999-01-01T00:00:00.000Z");

  // Times are kept to the millisecond. Without the pause both edits could fall in the same one,
  // and the check that updated_at moved would fail by chance.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  data::update_farm_settings(db.service, "alice", farm_id,
                             {{"measurement_unit", "imperial"}, {"planting_schedule", ""}});
  ordered_json second = data::get_farm_settings(db.service, farm_id);
  EXPECT_NE(second["updated_at"], first["updated_at"]);
  // Starting from the first row means that each field not named below must survive the second
  // edit, such as the currency "CUSTOM:NGN" and the break of 45. updated_at is copied because its
  // value cannot be known beforehand.
  ordered_json expected = first;
  expected["measurement_unit"] = "imperial";
  expected["planting_schedule"] = nullptr;  // present but empty: the setting is emptied
  expected["updated_at"] = second["updated_at"];
  EXPECT_EQ(second, expected);
  EXPECT_EQ(db.settings_rows().size(), 1u);

  // Settings never move to another farm; the refusal writes nothing.
  try {
    // Caught by type and not through error_of, because the kind of exception is part of what is
    // checked. Any other kind would escape and fail the test.
    data::update_farm_settings(db.service, "alice", farm_id, {{"farm_id", "forged"}});
    ADD_FAILURE() << "a move to another farm was accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "A record cannot move to another farm");
  }
  // Compares the whole row, so a refused edit may not even move updated_at.
  EXPECT_EQ(data::get_farm_settings(db.service, farm_id), second);
}

// The defaults a first edit creates and the edit itself are one write, so they carry one instant;
// many farms make a clock tick between two separately taken instants all but certain.
TEST(FarmSettings, FirstEditStampsCreationAndUpdateAtOneInstant) {
  Db db;
  db.add_user("alice");
  for (int i = 0; i < 150; ++i) {
    // Calls create_farm directly to give each farm its own name; add_farm would call them all
    // "Farm of alice".
    const std::string farm_id = data::create_farm(db.service, "alice", "Farm " + std::to_string(i),
                                                  std::nullopt, std::nullopt)
                                    .id;
    // This must be the first call to touch the farm's settings. A get_or_create before it would
    // store the defaults earlier, and the two times could then rightly differ.
    data::update_farm_settings(db.service, "alice", farm_id, {{"currency", "USD"}});
    const ordered_json row = data::get_farm_settings(db.service, farm_id);
    ASSERT_EQ(row["created_at"], row["updated_at"]) << "farm " << i;
  }
}

// Runs the settings calls through the dispatcher, where arguments and results are JSON and a
// failure comes back as a reply with ok false and a message.
TEST(FarmSettings, CallChannel) {
  Db db;
  db.add_user("alice");
  db.add_user("walt");
  const std::string farm_id = db.add_farm("alice");
  db.grant("walt", farm_id, "WORKER");
  ipc::Dispatcher dispatcher;
  data::register_settings_api(dispatcher, db.service);

  // A farm without settings is a successful reply holding null, not an error.
  ipc::Reply none = dispatcher.dispatch("plugin:data|getFarmSettings", {{"farmId", farm_id}});
  ASSERT_TRUE(none.ok) << none.error;
  EXPECT_TRUE(none.value.is_null());

  ipc::Reply created =
      dispatcher.dispatch("plugin:data|getOrCreateFarmSettings", {{"farmId", farm_id}});
  ASSERT_TRUE(created.ok) << created.error;
  EXPECT_EQ(keys_of(created.value), kColumnOrder);

  ipc::Reply updated = dispatcher.dispatch(
      "plugin:data|updateFarmSettings",
      {{"userId", "alice"}, {"farmId", farm_id}, {"changes", {{"tax_rate", 12.5}}}});
  ASSERT_TRUE(updated.ok) << updated.error;
  ipc::Reply refused = dispatcher.dispatch(
      "plugin:data|updateFarmSettings",
      {{"userId", "walt"}, {"farmId", farm_id}, {"changes", {{"tax_rate", 0}}}});
  // The message is the same one that a direct call to update_farm_settings throws, passed on in
  // the reply.
  EXPECT_EQ(refused.error, "You do not have permission to edit this farm settings.");

  // This record was returned before alice's update and still has the default tax_rate of 0, so
  // 12.5 is set again to keep the old value out of the save.
  json record = created.value;
  record["currency"] = "EUR";
  record["tax_rate"] = 12.5;
  ipc::Reply saved = dispatcher.dispatch("plugin:data|saveFarmSettings", {{"settings", record}});
  ASSERT_TRUE(saved.ok) << saved.error;
  ipc::Reply read = dispatcher.dispatch("plugin:data|getFarmSettings", {{"farmId", farm_id}});
  EXPECT_EQ(read.value["currency"], "EUR");
  EXPECT_EQ(read.value["tax_rate"], 12.5);

  // Arguments of the wrong type, a number as farmId here and text as changes below, are answered
  // with a failed reply and not with an exception.
  EXPECT_FALSE(dispatcher.dispatch("plugin:data|createFarmSettings", {{"farmId", 7}}).ok);
  EXPECT_FALSE(dispatcher
                   .dispatch("plugin:data|updateFarmSettings",
                             {{"userId", "alice"}, {"farmId", farm_id}, {"changes", "USD"}})
                   .ok);
}

}  // namespace
