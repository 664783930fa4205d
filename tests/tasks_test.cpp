// Tasks on a real database: the insert's fallbacks, due-date ordering with undated tasks, and the
// partial update that builds its column list from field names.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/dispatcher.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "data/workforce/tasks.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

using testing_support::error_of;

// alice signed up; her farms are added per test.
struct Db : testing_support::DataDb {
  Db() { add_user("alice", "Alice"); }

  std::string add_farm(const std::string& name) {
    return data::create_farm(service, "alice", name, std::nullopt, std::nullopt).id;
  }
  // Reads the stored row and not what a call returned. With no row of that id, at(0) throws and
  // the test fails at once.
  ordered_json task(const std::string& id) {
    return select("SELECT * FROM tasks WHERE id = $1", json::array({id})).at(0);
  }
};

// Missing, empty and null values must all end in the same fallbacks, so three of the four cases
// share one expected record.
TEST(Tasks, CreateFillsFallbacksAndStoresEmptiesAsNull) {
  Db db;
  const std::string farm_id = db.add_farm("Hill");
  const json given = {
      {"title", "Mend fence"},        {"description", "North side"}, {"status", "in_progress"},
      {"priority", "high"},           {"assigned_to", "Kofi"},       {"due_date", "2024-06-01"},
      {"created_date", "2024-05-20"}, {"estimated_hours", 2.5},      {"category", "Maintenance"}};
  // Every optional text is empty and the estimate is 0. On creation an empty status becomes
  // "pending", an empty priority "medium", and the other empty texts are stored as NULL.
  const json empties = {{"title", "Mend fence"}, {"description", ""},    {"status", ""},
                        {"priority", ""},        {"assigned_to", ""},    {"due_date", ""},
                        {"created_date", ""},    {"estimated_hours", 0}, {"category", ""}};
  struct Case {
    const char* what;
    json task;
    json expected;  // null: the fallback, filled in below
  };
  // created_date is left out because its fallback depends on the day of the run; it is checked at
  // the end of the loop.
  const json fallbacks = {{"description", nullptr}, {"status", "pending"}, {"priority", "medium"},
                          {"assigned_to", nullptr}, {"due_date", nullptr}, {"estimated_hours", 0},
                          {"category", nullptr}};
  const Case cases[] = {
      {"every value given", given, given},
      {"only a title", {{"title", "Mend fence"}}, fallbacks},
      {"empty values", empties, fallbacks},
      {"nulls",
       {{"title", "Mend fence"}, {"description", nullptr}, {"estimated_hours", nullptr}},
       fallbacks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Creation has two steps: new_task_from_json checks the types and reads the fields, then
    // create_task applies the fallbacks and returns the new row.
    ordered_json row = data::create_task(db.service, farm_id, data::new_task_from_json(c.task));
    EXPECT_EQ(row, db.task(row["id"]));  // the row as stored, read back by id
    EXPECT_EQ(row["farm_id"], farm_id);
    EXPECT_EQ(row["title"], "Mend fence");
    for (const auto& [column, value] : c.expected.items()) {
      // The title is compared above and created_date below, since only the first case gives that
      // date.
      if (column == "title" || column == "created_date") continue;
      EXPECT_EQ(row[column], value) << column;
    }
    const std::string created_at = row["created_at"];
    EXPECT_EQ(row["updated_at"], created_at);
    // Without a given date the task is dated by the first ten characters of created_at:
    // 2024-05-20T08:00:00.000Z would give 2024-05-20. The json(...) around the substring gives
    // both branches of the conditional one type.
    EXPECT_EQ(row["created_date"], c.expected.contains("created_date")
                                       ? c.expected["created_date"]
                                       : json(created_at.substr(0, 10)));
  }

  // A missing title is refused by create_task, while wrong types are refused earlier by
  // new_task_from_json. A boolean does not pass as a number of hours.
  EXPECT_EQ(error_of([&] { data::create_task(db.service, farm_id, {}); }), "Title is required");
  EXPECT_THROW(data::new_task_from_json({{"title", 7}}), std::invalid_argument);
  EXPECT_THROW(data::new_task_from_json({{"title", "x"}, {"estimated_hours", true}}),
               std::invalid_argument);
}

// The form holds the estimate as text; whatever does not read as a number is no estimate.
TEST(Tasks, EstimatedHoursFromNumberOrText) {
  Db db;
  const std::string farm_id = db.add_farm("Hill");
  // Spaces around a number are ignored, but the whole text must be a number, so "2h" gives 0 and
  // not 2. "1e999" is too large for a double and "nan" is not a usable amount; both also give 0.
  const std::pair<json, double> cases[] = {
      {2.5, 2.5}, {"2", 2},  {" 1.5 ", 1.5}, {"0.5", 0.5}, {"", 0},
      {"two", 0}, {"2h", 0}, {"1e999", 0},   {"nan", 0},   {nullptr, 0},
  };
  for (const auto& [given, stored] : cases) {
    // dump puts quotes around text, so the empty string and null can be told apart in a failure
    // message.
    SCOPED_TRACE(given.dump());
    ordered_json row = data::create_task(
        db.service, farm_id,
        data::new_task_from_json({{"title", "Prune"}, {"estimated_hours", given}}));
    // get<double> reads the column whether it comes back as a whole number or a fraction.
    EXPECT_EQ(db.task(row["id"])["estimated_hours"].get<double>(), stored);
  }
}

// The tasks are added out of order, so a list in order of insertion would not pass.
TEST(Tasks, ListedByDueDateUndatedFirst) {
  Db db;
  const std::string farm_id = db.add_farm("Hill");
  const std::string other_farm = db.add_farm("Ridge");
  auto add = [&](const std::string& farm, const char* title, const char* due) {
    json task = {{"title", title}};
    // A null pointer leaves the field out of the record, which create_task stores as NULL.
    if (due != nullptr) task["due_date"] = due;
    return data::create_task(db.service, farm, data::new_task_from_json(task))["id"]
        .get<std::string>();
  };
  add(farm_id, "May", "2024-05-02");
  add(farm_id, "No date", nullptr);
  // Created with a date on purpose: create_task turns an empty date into NULL, so empty text can
  // only get into the column through the update below.
  const std::string cleared = add(farm_id, "Cleared", "2024-07-01");
  add(farm_id, "April", "2024-04-30");
  // Its date is earlier than any in the first farm, and it must still be absent from that farm's
  // list.
  add(other_farm, "Elsewhere", "2024-01-01");
  // The edit dialog stores a cleared date as empty text, which sorts after NULL.
  data::update_task(db.service, cleared, {{"due_date", ""}});

  std::vector<std::string> titles;
  for (const auto& row : data::get_tasks_by_farm(db.service, farm_id))
    titles.push_back(row["title"]);
  // NULL sorts first, then empty text, then the dates. Dates written as year, month and day sort
  // as text in calendar order, so 2024-04-30 comes before 2024-05-02.
  EXPECT_EQ(titles, (std::vector<std::string>{"No date", "Cleared", "April", "May"}));
}

// The cases run one after the other on the same task and their changes add up, so each one reads
// the row again before its update.
TEST(Tasks, PartialUpdateChangesOnlyGivenColumns) {
  Db db;
  const std::string farm_id = db.add_farm("Hill");
  const ordered_json original =
      data::create_task(db.service, farm_id,
                        data::new_task_from_json({{"title", "Water beds"},
                                                  {"assigned_to", "Kofi"},
                                                  {"description", "Rows 1-4"},
                                                  {"estimated_hours", 3}}));
  const std::string id = original["id"];

  struct Case {
    const char* what;
    json changes;
    json expected_changes;  // columns that differ afterwards, updated_at aside
    bool moves_updated_at;
  };
  const Case cases[] = {
      {"id and created_at are never written",
       {{"id", "forged"}, {"created_at", "1999"}, {"status", "in_progress"}},
       {{"status", "in_progress"}},
       true},
      {"a cleared date stays empty text",
       {{"title", "Water all beds"}, {"due_date", ""}},
       {{"title", "Water all beds"}, {"due_date", ""}},
       true},
      {"nothing left to change", {{"id", "forged"}}, json::object(), false},
      {"empty record", json::object(), json::object(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ordered_json before = db.task(id);
    // Lets the clock move on, so that a new updated_at cannot equal the one from the previous
    // write.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    data::update_task(db.service, id, c.changes);
    const ordered_json after = db.task(id);
    // The expected row is the old one with the listed columns replaced. Any other column that
    // moved fails the comparison, and so does updated_at in the two cases where nothing is left to
    // write.
    ordered_json expected = before;
    for (const auto& [column, value] : c.expected_changes.items()) expected[column] = value;
    // Once id and created_at are dropped, an update with no columns left writes nothing and leaves
    // the time alone.
    if (c.moves_updated_at) {
      EXPECT_NE(after["updated_at"], before["updated_at"]);
      expected["updated_at"] = after["updated_at"];
    }
    EXPECT_EQ(after, expected);
  }

  // Field names reach the SQL text, so anything but a tasks column is refused untouched.
  const ordered_json before = db.task(id);
  // A misspelt name, two names carrying SQL and an empty name. Each is sent along with a valid
  // status.
  for (const char* field : {"titel", "title = 'x' --", "farm_id; DROP TABLE tasks", ""}) {
    SCOPED_TRACE(field);
    EXPECT_THROW(data::update_task(db.service, id, {{"status", "completed"}, {field, "x"}}),
                 std::invalid_argument);
  }
  // The status is still the old one: a single unknown name refuses the whole update, including the
  // field that was valid.
  EXPECT_EQ(db.task(id), before);
}

// The edit dialog sends null for "Unassigned" and for an emptied description: a null value is
// present, so it is written, unlike a field that is left out.
TEST(Tasks, PartialUpdateWritesNullToClearAField) {
  Db db;
  const std::string farm_id = db.add_farm("Hill");
  // Both fields start with a value, so finding them null afterwards proves that the update wrote
  // them. On a task without them the test would pass even if nulls were skipped.
  const std::string id = data::create_task(
      db.service, farm_id,
      data::new_task_from_json(
          {{"title", "Water beds"}, {"assigned_to", "Kofi"}, {"description", "Rows 1-4"}}))["id"];
  data::update_task(db.service, id, {{"assigned_to", nullptr}, {"description", nullptr}});
  const ordered_json after = db.task(id);
  EXPECT_TRUE(after["assigned_to"].is_null()) << after.dump();
  EXPECT_TRUE(after["description"].is_null()) << after.dump();
}

// Two tasks in one farm show that the delete goes by task id and leaves the farm's other task in
// place.
TEST(Tasks, DeleteRemovesOnlyThatTask) {
  Db db;
  const std::string farm_id = db.add_farm("Hill");
  auto keep = data::create_task(db.service, farm_id, data::new_task_from_json({{"title", "Keep"}}));
  auto drop = data::create_task(db.service, farm_id, data::new_task_from_json({{"title", "Drop"}}));
  data::delete_task(db.service, drop["id"]);
  // Deleting an id that does not exist is reported as an error and not passed over as already
  // done. The remaining task is untouched by it.
  EXPECT_EQ(error_of([&] { data::delete_task(db.service, "no-such-task"); }), "Task not found");
  ordered_json rows = data::get_tasks_by_farm(db.service, farm_id);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["id"], keep["id"]);
}

// Takes one task through the dispatcher from creation to deletion, with two refused calls on the
// way.
TEST(Tasks, CallChannel) {
  Db db;
  const std::string farm_id = db.add_farm("Hill");
  ipc::Dispatcher dispatcher;
  data::register_tasks_api(dispatcher, db.service);

  ipc::Reply created = dispatcher.dispatch(
      "plugin:data|createTask",
      {{"farmId", farm_id}, {"task", {{"title", "Spray"}, {"estimated_hours", 1.5}}}});
  ASSERT_TRUE(created.ok) << created.error;
  std::vector<std::string> keys;
  // The reply's value keeps the order in which its keys were added, so this also checks the column
  // order. Plain json would have sorted them by name.
  for (const auto& item : created.value.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "farm_id", "title", "description", "status", "priority",
                                      "assigned_to", "due_date", "created_date", "estimated_hours",
                                      "category", "created_at", "updated_at"}));
  const std::string id = created.value["id"];

  ipc::Reply updated = dispatcher.dispatch(
      "plugin:data|updateTask", {{"taskId", id}, {"changes", {{"status", "completed"}}}});
  ASSERT_TRUE(updated.ok) << updated.error;
  ipc::Reply listed = dispatcher.dispatch("plugin:data|getTasksByFarm", {{"farmId", farm_id}});
  ASSERT_TRUE(listed.ok) << listed.error;
  EXPECT_EQ(listed.value.at(0)["status"], "completed");

  // The unknown column that makes update_task throw arrives here as a reply with ok false.
  ipc::Reply unknown = dispatcher.dispatch("plugin:data|updateTask",
                                           {{"taskId", id}, {"changes", {{"owner", "x"}}}});
  EXPECT_FALSE(unknown.ok);
  // The title is valid, so the refusal comes from due_date, which must be text.
  EXPECT_FALSE(dispatcher
                   .dispatch("plugin:data|createTask",
                             {{"farmId", farm_id}, {"task", {{"title", "x"}, {"due_date", 5}}}})
                   .ok);

  ASSERT_TRUE(dispatcher.dispatch("plugin:data|deleteTask", {{"taskId", id}}).ok);
  // A farm with no tasks left gives an empty array, not null.
  EXPECT_EQ(dispatcher.dispatch("plugin:data|getTasksByFarm", {{"farmId", farm_id}}).value,
            ordered_json::array());
}

}  // namespace
