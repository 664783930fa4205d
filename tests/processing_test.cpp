// Processing runs on a real database, driven through the call channel as the page would call
// them: the insert's defaults, the status change with its completion stamp, and the errors the
// table raises.
#include <gtest/gtest.h>

#include <string>

#include "core/dispatcher.h"
#include "data/data_api.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A database holding farm "f" and crop cycle "c", which the runs below refer to, with the
// processing operations registered on its own dispatcher.
struct Db : testing_support::DataDb {
  Db() {
    auto lease = service.getDatabase();
    testing_support::seed_crop_cycle(*lease);
    data::register_processing_api(dispatcher, service);
  }
  ipc::Reply call(const std::string& operation, const json& args) {
    return dispatcher.dispatch("plugin:data|" + operation, args);
  }
  // A run with only the required fields, overlaid with `fields`.
  ipc::Reply create(const json& fields) {
    // A complete, valid request, so a test that changes one field knows that field caused the
    // result.
    json run = {{"crop_cycle_id", "c"},
                {"quantity", 100},
                {"processing_type", "drying"},
                {"processing_method", "traditional"},
                {"output_unit", "kg"},
                {"processing_start_date", "2026-03-01"},
                {"processing_location", "on_farm"}};
    for (const auto& [key, value] : fields.items()) {
      // A null removes the key instead of sending null, which lets a case leave out a required
      // field. For example, {"quantity", nullptr} sends a run with no quantity at all.
      if (value.is_null()) {
        run.erase(key);
      } else {
        run[key] = value;
      }
    }
    return call("createProcessingRecord", {{"farmId", "f"}, {"run", run}});
  }
  // Creates a run that is expected to succeed and returns its id. It uses EXPECT because ASSERT
  // cannot leave a function that returns a value.
  std::string created(const json& fields = json::object()) {
    const ipc::Reply reply = create(fields);
    EXPECT_TRUE(reply.ok) << reply.error;
    return reply.value.value("id", "");
  }
  // Reads the row straight from the table rather than through the API, so a wrong reply cannot
  // hide a wrong write. A missing row makes at(0) throw, which fails the test.
  ordered_json run(const std::string& id) {
    return select("SELECT * FROM processing WHERE id = $1", json::array({id})).at(0);
  }
  ipc::Dispatcher dispatcher;
};

TEST(Processing, CreateStoresTheGivenValuesAndTheDefaults) {
  Db db;
  const ipc::Reply reply = db.create(json::object());
  ASSERT_TRUE(reply.ok) << reply.error;
  const ordered_json& stored = reply.value;
  // The reply must be the stored row itself. Both sides are ordered_json, whose comparison also
  // looks at key order, so the columns have to come in the same order too.
  EXPECT_EQ(stored, db.run(stored["id"]));
  EXPECT_EQ(stored["farm_id"], "f");
  EXPECT_EQ(stored["quantity"], 100);
  EXPECT_EQ(stored["processing_cost"], 0);
  EXPECT_EQ(stored["currency"], "USD");
  EXPECT_EQ(stored["quality_requirements"], "standard");
  EXPECT_EQ(stored["status"], "in_progress");
  EXPECT_EQ(stored["waste_quantity"], 0);
  // Optional columns that were not given are present in the reply as null, not left out and not
  // filled with zero or empty text.
  for (const char* empty :
       {"expected_output_quantity", "actual_output_quantity", "estimated_completion_date",
        "actual_completion_date", "processor_name", "notes", "yield_percentage", "waste_reason"}) {
    EXPECT_TRUE(stored[empty].is_null()) << empty;
  }
  // 24 characters is the length of a UTC stamp with milliseconds, such as
  // 2026-01-01T00:00:00.000Z.
  EXPECT_EQ(stored["created_at"].get<std::string>().size(), 24u);
  EXPECT_EQ(stored["created_at"], stored["updated_at"]);

  // Zero and empty text are treated differently: an expected output of 0 is a real figure and must
  // survive, while an empty string in an optional text or date field is stored as null.
  const ordered_json zero = db.run(db.created({{"expected_output_quantity", 0},
                                               {"processor_name", ""},
                                               {"notes", ""},
                                               {"estimated_completion_date", ""}}));
  EXPECT_TRUE(zero["expected_output_quantity"].is_number());
  EXPECT_EQ(zero["expected_output_quantity"], 0);
  EXPECT_TRUE(zero["processor_name"].is_null());
  EXPECT_TRUE(zero["notes"].is_null());
  EXPECT_TRUE(zero["estimated_completion_date"].is_null());

  const ordered_json full = db.run(db.created({{"expected_output_quantity", 80},
                                               {"processing_cost", 12.5},
                                               {"currency", "GHS"},
                                               {"quality_requirements", "organic"},
                                               {"processor_name", "Mill Co"},
                                               {"notes", "two passes"}}));
  EXPECT_EQ(full["expected_output_quantity"], 80);
  EXPECT_EQ(full["processing_cost"], 12.5);
  EXPECT_EQ(full["currency"], "GHS");
  EXPECT_EQ(full["quality_requirements"], "organic");
  EXPECT_EQ(full["processor_name"], "Mill Co");
  EXPECT_EQ(full["notes"], "two passes");
}

TEST(Processing, CreateRefusalsStoreNothing) {
  Db db;
  struct Case {
    const char* what;
    json fields;
    const char* error_part;
  };
  // The refusals come from different layers. A missing location gets as far as the table's NOT
  // NULL constraint, while a missing or textual quantity is stopped by the value check, with the
  // same message for both. A status cannot be set on creation, so it is refused as an unknown
  // field.
  const Case cases[] = {
      {"no location", {{"processing_location", nullptr}}, "NOT NULL constraint failed"},
      {"unknown crop cycle", {{"crop_cycle_id", "missing"}}, "Crop cycle not found"},
      {"quantity as text", {{"quantity", "100"}}, "invalid value for quantity"},
      {"no quantity", {{"quantity", nullptr}}, "invalid value for quantity"},
      {"a field that is not part of a run", {{"status", "completed"}}, "unknown field \"status\""},
  };
  for (const Case& c : cases) {
    const ipc::Reply reply = db.create(c.fields);
    EXPECT_FALSE(reply.ok) << c.what;
    // Only a part of the message is compared, since the constraint error carries further text from
    // SQLite.
    EXPECT_NE(reply.error.find(c.error_part), std::string::npos) << c.what << ": " << reply.error;
  }
  // Counted once after all the cases, so a row left behind by any of them shows here.
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM processing").at(0)["n"], 0);
}

TEST(Processing, StatusChangesStampCompletionOnlyWhenCompleted) {
  Db db;
  const std::string id = db.created();
  // Copies the arguments and adds the run's id, so each step below names only what it changes. The
  // steps build on one another: they all act on the same row, in order.
  auto set = [&](const json& args) {
    json call = args;
    call["processingId"] = id;
    const ipc::Reply reply = db.call("updateProcessingStatus", call);
    EXPECT_TRUE(reply.ok) << reply.error;
  };

  set({{"status", "failed"}, {"actualOutputQuantity", 40}});
  ordered_json row = db.run(id);
  EXPECT_EQ(row["status"], "failed");
  EXPECT_EQ(row["actual_output_quantity"], 40);
  // A failed run may record its output, but it gets no completion date.
  EXPECT_TRUE(row["actual_completion_date"].is_null());

  set({{"status", "completed"}});
  row = db.run(id);
  EXPECT_EQ(row["status"], "completed");
  EXPECT_EQ(row["actual_output_quantity"], 40) << "an absent output leaves it as it was";
  // Equal strings mean the completion stamp and the update time come from the same moment, not
  // from two clock readings.
  EXPECT_EQ(row["actual_completion_date"], row["updated_at"]);
  const std::string first_stamp = row["actual_completion_date"];

  set({{"status", "in_progress"}});
  // Going back to in_progress neither clears nor renews the earlier stamp.
  EXPECT_EQ(db.run(id)["actual_completion_date"], first_stamp) << "only completion stamps it";

  set({{"status", "completed"}, {"actualOutputQuantity", 0}});
  row = db.run(id);
  // An output of 0 replaces the 40, so zero must not be taken for an absent value.
  EXPECT_EQ(row["actual_output_quantity"], 0);
  // Not strictly greater, because both completions can fall in the same millisecond. Comparing as
  // text works since the stamps have a fixed width and run from year down to millisecond.
  EXPECT_GE(row["actual_completion_date"].get<std::string>(), first_stamp);
  EXPECT_EQ(row["actual_completion_date"], row["updated_at"]);

  const ipc::Reply refused =
      db.call("updateProcessingStatus", {{"processingId", id}, {"status", "done"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error,
            "invalid value for status: expected one of in_progress, completed, failed, cancelled");
  // The refused status left the row as the last accepted change made it.
  EXPECT_EQ(db.run(id)["status"], "completed");
}

TEST(Processing, ListsTheFarmsRunsNewestFirst) {
  Db db;
  // A second farm with no runs, used at the end to show that the list is limited to the farm asked
  // for.
  db.execute(
      "INSERT INTO farms (id, name, owner_id, created_at, updated_at) "
      "VALUES ('g', 'G', 'u', 'x', 'x')");
  const std::string older = db.created();
  const std::string newer = db.created();
  // Two runs created one after the other can share a millisecond, so their creation times are set
  // a month apart to make the expected order certain.
  db.execute("UPDATE processing SET created_at = '2026-01-01T00:00:00.000Z' WHERE id = $1",
             json::array({older}));
  db.execute("UPDATE processing SET created_at = '2026-02-01T00:00:00.000Z' WHERE id = $1",
             json::array({newer}));
  const ipc::Reply listed = db.call("getProcessingByFarm", {{"farmId", "f"}});
  ASSERT_TRUE(listed.ok) << listed.error;
  ASSERT_EQ(listed.value.size(), 2u);
  EXPECT_EQ(listed.value[0]["id"], newer);
  EXPECT_EQ(listed.value[1]["id"], older);
  // A farm without runs gives an empty array, not null, and none of farm f's runs.
  EXPECT_EQ(db.call("getProcessingByFarm", {{"farmId", "g"}}).value, ordered_json::array());
}

}  // namespace
