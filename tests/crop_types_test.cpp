// Crop types on a real database: what the storage rules make of form values as the dialogs send
// them (text typed into number fields, spaces, zero), the update, and refusals of bad input.
#include <gtest/gtest.h>

#include <string>

#include "core/dispatcher.h"
#include "data/crops/crop_types.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

using testing_support::error_of;

// The account is inserted before the farm because create_farm names alice as its owner. Each test
// builds its own Db, so its row counts start from an empty crop type list.
struct Db : testing_support::DataDb {
  Db() {
    add_user("alice", "Alice");
    farm_id = data::create_farm(service, "alice", "Hill", std::nullopt, std::nullopt, "crop").id;
  }
  std::string farm_id;
};

// Stored exactly as given, so this object serves both as the form and as the expected row, and a
// case needs to list just its differences. A key added here must also be a column of the returned
// row, because the create test looks up every key in it.
const json kForm = {{"name", "Tomatoes"},
                    {"variety", "Roma"},
                    {"category", "vegetable"},
                    {"typical_growing_days", 90},
                    {"typical_yield_per_unit", 2.5},
                    {"yield_unit", "kg"},
                    {"area_unit", "acres"},
                    {"notes", "Stake early"}};

TEST(CropTypes, CreateAppliesTheStorageRules) {
  Db db;
  struct Case {
    const char* what;
    json changes;   // over kForm
    json expected;  // stored values that differ from kForm
  };
  const Case cases[] = {
      {"as typed", json::object(), json::object()},
      {"spaces trimmed, blank text as NULL",
       {{"name", "  Maize \t"}, {"variety", "   "}, {"notes", " "}, {"category", ""}},
       {{"name", "Maize"}, {"variety", nullptr}, {"notes", nullptr}, {"category", nullptr}}},
      {"numbers typed as text",
       {{"typical_growing_days", "120"}, {"typical_yield_per_unit", "0.5"}},
       {{"typical_growing_days", 120}, {"typical_yield_per_unit", 0.5}}},
      {"zero, empty and unreadable numbers as NULL",
       {{"typical_growing_days", 0}, {"typical_yield_per_unit", "abc"}},
       {{"typical_growing_days", nullptr}, {"typical_yield_per_unit", nullptr}}},
      {"empty text numbers and absent fields as NULL",
       {{"typical_growing_days", ""}, {"typical_yield_per_unit", "0"}, {"variety", nullptr}},
       {{"typical_growing_days", nullptr},
        {"typical_yield_per_unit", nullptr},
        {"variety", nullptr}}},
      {"growing days read as a whole number",
       {{"typical_growing_days", "90.7"}},
       {{"typical_growing_days", 90}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json form = kForm;
    // update replaces whole top-level values, and a null in the changes stays in the form as an
    // explicit null instead of removing the key.
    form.update(c.changes);
    ordered_json row = data::create_crop_type(db.service, db.farm_id, form);
    // The returned row must match a fresh read, so create may not echo the form. ordered_json
    // compares objects in key order, which means the column order has to agree too.
    EXPECT_EQ(row, data::get_crop_type(db.service, row["id"]));
    EXPECT_EQ(row["farm_id"], db.farm_id);
    // Thirty-two hex digits and four hyphens, the same length as the identifiers generate_id
    // produces.
    EXPECT_EQ(std::string(row["id"]).size(), 36u);
    // A new row carries one stamp in both columns; two separate clock readings could differ by a
    // millisecond.
    EXPECT_EQ(row["created_at"], row["updated_at"]);
    json expected = kForm;
    expected.update(c.expected);
    // The differences win over kForm. For "90.7" the loop expects 90 growing days and the kForm
    // values in the other seven columns. JSON numbers compare by value, so an integer matches an
    // equal real.
    for (const auto& [column, value] : expected.items()) EXPECT_EQ(row[column], value) << column;
  }
  // All cases share one farm, and five of the six keep the name Tomatoes, so this also shows that
  // repeated names are accepted as separate rows.
  EXPECT_EQ(data::list_crop_types(db.service, db.farm_id).size(), std::size(cases));
  // Reading an unknown id gives a null value, whereas updating one is an error, as the next test
  // shows.
  EXPECT_EQ(data::get_crop_type(db.service, "missing"), nullptr);
}

TEST(CropTypes, UpdateRewritesTheTemplateAndRefusesBadInput) {
  Db db;
  ordered_json created = data::create_crop_type(db.service, db.farm_id, kForm);
  const std::string id = created["id"];

  json form = kForm;
  form.update({{"name", " Cherry Tomatoes "},
               {"category", ""},
               {"typical_yield_per_unit", 0},
               {"yield_unit", "lbs"}});
  // The update applies the same rules as create: the name is trimmed, the blank category and the
  // zero yield become NULL.
  ordered_json updated = data::update_crop_type(db.service, id, form);
  EXPECT_EQ(updated["name"], "Cherry Tomatoes");
  EXPECT_EQ(updated["category"], nullptr);
  EXPECT_EQ(updated["typical_yield_per_unit"], nullptr);
  EXPECT_EQ(updated["yield_unit"], "lbs");
  EXPECT_EQ(updated["created_at"], created["created_at"]);
  // Fixed-width ISO stamps sort as text in time order. Equality is allowed because both calls can
  // fall within the same millisecond.
  EXPECT_GE(std::string(updated["updated_at"]), std::string(created["updated_at"]));

  struct Refusal {
    json form;
    std::string error;
  };
  // A form without a name is refused even on update, where the row already has one, so a form
  // stands for the whole template and not for a partial change. Conversion is narrow: number
  // fields take text such as "120", but a name does not take 5 and a number field does not take
  // true.
  const Refusal refusals[] = {
      {{{"name", "   "}}, "Crop type name is required"},
      {{{"variety", "x"}}, "Crop type name is required"},
      {{{"name", "Okra"}, {"owner", "x"}}, "unknown field owner"},
      {{{"name", 5}}, "invalid value for name: expected text"},
      {{{"name", "Okra"}, {"typical_growing_days", true}},
       "invalid value for typical_growing_days: expected a number"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.form.dump());
    EXPECT_EQ(error_of([&] { data::update_crop_type(db.service, id, refusal.form); }),
              refusal.error);
    // The farm exists, so a refusal here can come from the form alone, with the same text as for
    // the update.
    EXPECT_EQ(error_of([&] { data::create_crop_type(db.service, db.farm_id, refusal.form); }),
              refusal.error);
  }
  // Equality covers updated_at as well, so a refused update must not even stamp the row. The count
  // that follows shows that the refused creates inserted nothing.
  EXPECT_EQ(data::get_crop_type(db.service, id), updated);
  EXPECT_EQ(data::list_crop_types(db.service, db.farm_id).size(), 1u);
  // kForm is valid, which leaves the unknown id as the reason for the refusal.
  EXPECT_EQ(error_of([&] { data::update_crop_type(db.service, "missing", kForm); }),
            "Crop type not found");
}

TEST(CropTypes, HarvestedSeveralTimesIsKeptUnlessTheFormSaysOtherwise) {
  Db db;
  // kForm does not mention the setting, so a new crop type starts at 0.
  EXPECT_EQ(data::create_crop_type(db.service, db.farm_id, kForm)["harvested_several_times"], 0);
  json form = kForm;
  form["harvested_several_times"] = true;
  const std::string id = data::create_crop_type(db.service, db.farm_id, form)["id"];
  EXPECT_EQ(data::get_crop_type(db.service, id)["harvested_several_times"], 1);
  // A form that leaves the setting out (an older page) does not clear it.
  EXPECT_EQ(data::update_crop_type(db.service, id, kForm)["harvested_several_times"], 1);
  // Clearing takes an explicit value. The number 0 is accepted like a boolean, while the loop
  // below shows that 2 and 0.5 are refused instead of being rounded or read as true.
  form["harvested_several_times"] = 0;
  EXPECT_EQ(data::update_crop_type(db.service, id, form)["harvested_several_times"], 0);
  for (const json& bad : {json("yes"), json(2), json(0.5)}) {
    form["harvested_several_times"] = bad;
    EXPECT_EQ(error_of([&] { data::update_crop_type(db.service, id, form); }),
              "invalid value for harvested_several_times: expected true or false");
  }
}

TEST(CropTypes, CallChannel) {
  Db db;
  ipc::Dispatcher dispatcher;
  data::register_crop_types_api(dispatcher, db.service);
  ipc::Reply created =
      dispatcher.dispatch("plugin:data|createCropType", {{"farmId", db.farm_id}, {"form", kForm}});
  ASSERT_TRUE(created.ok) << created.error;
  // The smallest form used here: a name and the two units, with no number fields at all.
  ipc::Reply second = dispatcher.dispatch(
      "plugin:data|createCropType",
      {{"farmId", db.farm_id},
       {"form", {{"name", "Okra"}, {"yield_unit", "kg"}, {"area_unit", "acres"}}}});
  ASSERT_TRUE(second.ok) << second.error;
  ipc::Reply listed = dispatcher.dispatch("plugin:data|listCropTypes", {{"farmId", db.farm_id}});
  ASSERT_TRUE(listed.ok);
  ASSERT_EQ(listed.value.size(), 2u);
  ipc::Reply one =
      dispatcher.dispatch("plugin:data|getCropType", {{"cropTypeId", created.value["id"]}});
  EXPECT_EQ(one.value, created.value);
  // Over the channel a refusal arrives as a reply with ok false and the error text, where the
  // direct calls above throw.
  ipc::Reply updated =
      dispatcher.dispatch("plugin:data|updateCropType",
                          {{"cropTypeId", created.value["id"]}, {"form", {{"name", " "}}}});
  EXPECT_FALSE(updated.ok);
  EXPECT_EQ(updated.error, "Crop type name is required");
  // Leaving out the form argument altogether also produces a failed reply, not an exception.
  EXPECT_FALSE(dispatcher.dispatch("plugin:data|createCropType", {{"farmId", db.farm_id}}).ok);
}

}  // namespace
