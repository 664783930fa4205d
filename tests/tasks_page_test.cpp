// The tasks list a page at a time: the screen's search, status (with the derived "overdue") and
// priority filters applied on the host, the figures of its cards, and pages that add up to the
// full list in its order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr char kToday[] = "2026-03-15";

struct Db : testing_support::DataDb {
  Db() {
    add_user("alice", "Alice");
    data::register_tasks_api(dispatcher, service);
    farm = data::create_farm(service, "alice", "Hill", std::nullopt, std::nullopt).id;
  }

  // Rows go in in this order, so equal due dates keep it.
  void add(const std::string& farm_id, const std::string& title, const std::string& status,
           const std::string& priority, const json& due, const json& description = nullptr,
           const json& assigned_to = nullptr) {
    std::string id = "t";
    id += std::to_string(++added);
    execute(
        "INSERT INTO tasks (id, farm_id, title, description, status, priority, assigned_to, "
        "due_date, created_date, estimated_hours, category, created_at, updated_at) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, '2026-01-01', 0, NULL, 'now', 'now')",
        json::array({id, farm_id, title, description, status, priority, assigned_to, due}));
  }

  // The screen's own tasks: each one is a case of the overdue rule or of the search.
  void add_screen_tasks() {
    add(farm, "Mend fence", "pending", "high", "2026-03-14", nullptr, "Kofi Boateng");
    add(farm, "Check traps", "pending", "medium", kToday);
    add(farm, "Order seed", "pending", "low", "2026-03-16");
    add(farm, "Spray beans", "in_progress", "high", "2026-03-01", "Près de la RIVIÈRE");
    add(farm, "Harvest", "completed", "medium", "2026-03-01", nullptr, "Ama");
    add(farm, "Tidy shed", "pending", "medium", nullptr);
    add(farm, "Paint barn", "pending", "low", "");
    add(farm, "Impossible day", "pending", "medium", "2026-02-30");
    add(farm, "Two-digit year", "pending", "medium", "0050-01-01");
    add(farm, "Timestamp due", "in_progress", "low", "2026-03-10T08:00:00.000Z");
    add(farm, "Not a date", "pending", "medium", "soon");
    const std::string other =
        data::create_farm(service, "alice", "Vale", std::nullopt, std::nullopt).id;
    add(other, "Other farm's", "pending", "high", "2026-03-01");
  }

  ipc::Reply page(json args) {
    args["farmId"] = args.value("farmId", farm);
    if (!args.contains("today")) args["today"] = kToday;
    return dispatcher.dispatch("plugin:data|listTasksPage", args);
  }

  ordered_json ok_page(const json& args) {
    ipc::Reply reply = page(args);
    EXPECT_TRUE(reply.ok) << args.dump() << ": " << reply.error;
    return reply.value;
  }

  ordered_json all_tasks(const std::string& farm_id) {
    return dispatcher.dispatch("plugin:data|getTasksByFarm", {{"farmId", farm_id}}).value;
  }

  ipc::Dispatcher dispatcher;
  std::string farm;
  int added = 0;
};

std::vector<std::string> titles(const ordered_json& rows) {
  std::vector<std::string> result;
  for (const auto& row : rows) result.push_back(row["title"]);
  return result;
}

using Titles = std::vector<std::string>;

TEST(TasksPage, FiltersAndSearchAsTheScreenDoes) {
  Db db;
  db.add_screen_tasks();

  struct Case {
    json args;
    Titles expected;  // in getTasksByFarm's order: undated, empty, then by due date
  };
  const Case cases[] = {
      {json::object(),
       {"Tidy shed", "Paint barn", "Two-digit year", "Impossible day", "Spray beans", "Harvest",
        "Timestamp due", "Mend fence", "Check traps", "Order seed", "Not a date"}},
      // Past or today, valid, not completed; an impossible day and a year the page cannot read
      // are never overdue.
      {{{"status", "overdue"}}, {"Spray beans", "Timestamp due", "Mend fence", "Check traps"}},
      {{{"status", "pending"}},
       {"Tidy shed", "Paint barn", "Two-digit year", "Impossible day", "Order seed", "Not a date"}},
      {{{"status", "in_progress"}}, Titles{}},
      {{{"status", "completed"}}, {"Harvest"}},
      {{{"priority", "high"}}, {"Spray beans", "Mend fence"}},
      {{{"status", "overdue"}, {"priority", "low"}}, {"Timestamp due"}},
      // Title, description or assignee, without regard to case in any script; not trimmed.
      {{{"search", "rivière"}}, {"Spray beans"}},
      {{{"search", "BOATENG"}}, {"Mend fence"}},
      {{{"search", "ama"}}, {"Harvest"}},
      {{{"search", "SEED"}}, {"Order seed"}},
      {{{"search", " seed"}}, {"Order seed"}},
      {{{"search", "seed "}}, Titles{}},
      {{{"search", "e"}, {"status", "overdue"}, {"priority", "high"}},
       {"Spray beans", "Mend fence"}},
      {{{"search", ""}, {"status", "all"}, {"priority", "all"}},
       {"Tidy shed", "Paint barn", "Two-digit year", "Impossible day", "Spray beans", "Harvest",
        "Timestamp due", "Mend fence", "Check traps", "Order seed", "Not a date"}},
  };
  for (const Case& c : cases) {
    const ordered_json page = db.ok_page(c.args);
    EXPECT_EQ(titles(page["rows"]), c.expected) << c.args.dump();
    EXPECT_EQ(page["total"], c.expected.size()) << c.args.dump();
    // The cards count every task of the farm, whatever the filters.
    EXPECT_EQ(page["summary"],
              ordered_json({{"total", 11}, {"inProgress", 2}, {"completed", 1}, {"overdue", 4}}))
        << c.args.dump();
  }

  // Unfiltered, the page is getTasksByFarm's answer: same columns, same values, same order.
  EXPECT_EQ(db.ok_page(json::object())["rows"], db.all_tasks(db.farm));

  // A day later the task due today stays overdue and the one due tomorrow joins it.
  EXPECT_EQ(db.ok_page({{"today", "2026-03-16"}})["summary"]["overdue"], 5);
  EXPECT_EQ(db.ok_page({{"today", "2026-03-13"}})["summary"]["overdue"], 2);
}

TEST(TasksPage, PagesAddUpToTheWholeListInItsOrder) {
  Db db;
  // Many tasks share a due date, so the order within a date must hold from page to page.
  db.execute("BEGIN");
  for (int i = 0; i < 230; ++i) {
    const std::string due = i % 3 == 0 ? "" : "2026-0" + std::to_string(1 + i % 4) + "-01";
    db.add(db.farm, "Task " + std::to_string(i), i % 5 == 0 ? "completed" : "pending",
           i % 2 ? "high" : "low", i % 7 == 0 ? json(nullptr) : json(due));
  }
  db.execute("COMMIT");
  ordered_json joined = ordered_json::array();
  for (int offset = 0; offset < 300; offset += 100) {
    const ordered_json page = db.ok_page({{"offset", offset}, {"limit", 100}});
    EXPECT_EQ(page["total"], 230);
    EXPECT_EQ(page["rows"].size(), offset < 200 ? 100u : 30u);
    for (const auto& row : page["rows"]) joined.push_back(row);
  }
  EXPECT_EQ(joined, db.all_tasks(db.farm));

  // The default page is 100 rows; past the end there are none, and the count holds.
  EXPECT_EQ(db.ok_page(json::object())["rows"].size(), 100u);
  const ordered_json beyond = db.ok_page({{"offset", 1000}});
  EXPECT_EQ(beyond["rows"], ordered_json::array());
  EXPECT_EQ(beyond["total"], 230);

  // A filtered list pages the same way.
  const ordered_json high = db.ok_page({{"priority", "high"}, {"limit", 500}});
  const ordered_json second = db.ok_page({{"priority", "high"}, {"offset", 50}, {"limit", 50}});
  EXPECT_EQ(high["total"], 115);
  EXPECT_EQ(second["total"], 115);
  for (std::size_t i = 0; i < second["rows"].size(); ++i) {
    EXPECT_EQ(second["rows"][i], high["rows"][50 + i]);
  }
}

TEST(TasksPage, EmptyFarmAndBadArguments) {
  Db db;
  EXPECT_EQ(db.ok_page(json::object()),
            ordered_json({{"rows", ordered_json::array()},
                          {"total", 0},
                          {"summary",
                           {{"total", 0}, {"inProgress", 0}, {"completed", 0}, {"overdue", 0}}}}));

  const std::pair<json, std::string> refused[] = {
      {{{"today", "15/03/2026"}}, "invalid argument today: expected a date (YYYY-MM-DD)"},
      {{{"today", "2026-13-01"}}, "invalid argument today: expected a date (YYYY-MM-DD)"},
      {{{"limit", 0}}, "invalid argument limit: expected a whole number from 1 to 500"},
      {{{"offset", -100}}, "invalid argument offset: expected a whole number from 0"},
      {{{"status", 1}}, "status"},
      {{{"today", nullptr}}, "today"},
  };
  for (const auto& [args, text] : refused) {
    const ipc::Reply reply = db.page(args);
    EXPECT_FALSE(reply.ok) << args.dump();
    EXPECT_NE(reply.error.find(text), std::string::npos) << reply.error;
  }
  // A search that reads like SQL is only text to look for.
  db.add(db.farm, "Fence", "pending", "low", "2026-04-01");
  EXPECT_EQ(db.ok_page({{"search", "' OR 1=1 --"}})["total"], 0);
  EXPECT_EQ(titles(db.all_tasks(db.farm)), Titles{"Fence"});
}

}  // namespace
