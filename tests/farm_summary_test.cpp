// The dashboard's one-call summary against the figures the dashboard would compute from the
// farm's whole lists, on one fixture that holds the boundary cases: expenses on the first day of
// this month and the last day of the previous one, in-progress, completed and undated tasks,
// failed and planned cycles, and a second farm whose rows must not count.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "data/crops/crop_cycles.h"
#include "data/dashboard/farm_summary.h"
#include "data/equipment/equipment.h"
#include "data/expenses/expenses.h"
#include "data/livestock/livestock.h"
#include "data/stock/inventory.h"
#include "data/workforce/tasks.h"
#include "data/workforce/workers.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Takes its argument by value, so mktime rewrites a copy and the caller keeps its own fields. That
// lets Days build the second date from the first without undoing anything.
std::string day_text(std::tm day) {
  std::mktime(&day);  // normalises day 0 to the last day of the month before
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

// Reads the clock once, so the two boundary dates and the month that from_lists compares with all
// come from the same instant.
struct Days {
  Days() {
    const std::time_t now = std::time(nullptr);
    // The month is taken in local time, not UTC, so the boundary dates follow the machine's
    // calendar.
    localtime_r(&now, &today);
    std::tm first = today;
    first.tm_mday = 1;
    // Lets mktime work out daylight saving for the 1st itself. With today's flag kept, a run at
    // 00:30 in summer time could turn a 1st that falls in standard time into 23:30 of the day
    // before, and so into the wrong month.
    first.tm_isdst = -1;
    first_of_month = day_text(first);
    std::tm previous = first;
    // The copy carries the -1 flag along. In January the result also moves back a year: day 0 of
    // 2027-01 gives 2026-12-31.
    previous.tm_mday = 0;
    last_of_previous = day_text(previous);
  }
  std::tm today{};
  std::string first_of_month;
  std::string last_of_previous;
};

// A database with two farms, f and g. The helpers insert rows by plain SQL, so a test can store
// statuses, dates and nulls directly; the 'x' timestamps are filler that the tests do not read.
struct Db : testing_support::DataDb {
  Db() {
    {
      // The block ends the lease before execute runs below.
      auto lease = service.getDatabase();
      testing_support::seed_crop_cycle(*lease);  // farm f, crop type t, cycle c ("planned")
    }
    execute(
        "INSERT INTO farms (id, name, owner_id, created_at, updated_at) "
        "VALUES ('g', 'G', 'u', 'x', 'x')");
    // Gives farm g a crop type of its own, which its cycle refers to.
    execute(
        "INSERT INTO crop_types (id, farm_id, name, created_at, updated_at) "
        "VALUES ('tg', 'g', 'Rice', 'x', 'x')");
  }
  // Shared by all helpers, so an id is unique across tables and its number follows the order of
  // insertion.
  int next = 0;
  // Row ids r1, r2, ...
  std::string id() {
    std::string row = std::to_string(++next);
    row.insert(row.begin(), 'r');
    return row;
  }

  void worker(const std::string& farm, const std::string& status) {
    execute(
        "INSERT INTO workers (id, farm_id, name, role, status, join_date, created_at, "
        "updated_at) VALUES ($1, $2, 'W', 'Hand', $3, '2026-01-01', 'x', 'x')",
        json::array({id(), farm, status}));
  }
  // The due date is a json value so that nullptr can be bound as SQL NULL, which makes an undated
  // task. The id is taken first because the title uses it too.
  void task(const std::string& farm, const std::string& status, const json& due) {
    const std::string task_id = id();
    execute(
        "INSERT INTO tasks (id, farm_id, title, status, priority, due_date, created_date, "
        "created_at, updated_at) VALUES ($1, $2, $3, $4, 'high', $5, 'x', 'x', 'x')",
        json::array({task_id, farm, "Task " + task_id, status, due}));
  }
  void item(const std::string& farm, const std::string& status) {
    execute(
        "INSERT INTO inventory (id, farm_id, product_name, product_type, unit, status, "
        "created_at, updated_at) VALUES ($1, $2, 'Seed', 'supplies', 'kg', $3, 'x', 'x')",
        json::array({id(), farm, status}));
  }
  // The amount is json so that both whole numbers and fractions such as 250.5 are bound as they
  // are. An empty date is stored as empty text, not as NULL.
  void expense(const std::string& farm, const json& amount, const std::string& date) {
    execute(
        "INSERT INTO expenses (id, farm_id, description, category, amount, date, created_at, "
        "updated_at) VALUES ($1, $2, 'E', 'Fuel', $3, $4, 'x', 'x')",
        json::array({id(), farm, amount, date}));
  }
  void cycle(const std::string& farm, const std::string& type, const std::string& status,
             const json& area, const std::string& unit) {
    execute(
        "INSERT INTO crop_cycles (id, farm_id, crop_type_id, status, area_planted, area_unit, "
        "created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, 'x', 'x')",
        json::array({id(), farm, type, status, area, unit}));
  }
  void animal(const std::string& farm) {
    execute(
        "INSERT INTO livestocks (id, farm_id, type, acquisition_date) "
        "VALUES ($1, $2, 'Goat', '2026-01-01')",
        json::array({id(), farm}));
  }
  void machine(const std::string& farm) {
    execute(
        "INSERT INTO equipment (id, farm_id, name, type, created_at, updated_at) "
        "VALUES ($1, $2, 'Tractor', 'Tractor', 'x', 'x')",
        json::array({id(), farm}));
  }
};

// The dashboard's figures as computed from the whole lists, one list after the other.
ordered_json from_lists(Db& db, const std::string& farm, const std::tm& today) {
  data::DatabaseService& s = db.service;
  ordered_json figures;
  int workers = 0;
  // The comparison yields a bool, which adds 1 for an active worker and 0 for the rest.
  for (const auto& row : data::get_workers_by_farm(s, farm)) workers += row["status"] == "active";
  figures["workers"] = workers;
  ordered_json pending = ordered_json::array();
  for (const auto& row : data::get_tasks_by_farm(s, farm)) {
    // Everything short of completed counts as pending, so an in_progress task does too.
    if (row["status"] != "completed") pending.push_back(row);
  }
  figures["pendingTasks"] = pending.size();
  figures["inventoryItems"] = data::get_inventory_by_farm(s, farm).size();
  double monthly = 0;
  for (const auto& row : data::get_expenses_by_farm(s, farm)) {
    int year = 0;
    int month = 0;
    const std::string date = row["date"].is_string() ? row["date"].get<std::string>() : "";
    // Needs both numbers to be read: "2026-05-03" gives 2026 and 5, while an empty date gives no
    // number and the row is skipped.
    if (std::sscanf(date.c_str(), "%d-%d", &year, &month) != 2) continue;
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
    if (year == today.tm_year + 1900 && month == today.tm_mon + 1) {
      monthly += row["amount"].is_number() ? row["amount"].get<double>() : 0.0;
    }
  }
  figures["monthlyExpenses"] = monthly;
  int active = 0;
  for (const auto& row : data::get_crop_cycles_by_farm(s, farm)) {
    // Only harvested and failed end a cycle here, so a planned one is already active.
    active += row["status"] != "harvested" && row["status"] != "failed";
  }
  figures["activeCrops"] = active;
  figures["livestock"] = data::get_livestock_by_farm(s, farm).size();
  figures["equipment"] = data::get_equipment_by_farm(s, farm).size();
  ordered_json recent = ordered_json::array();
  // Takes the first five in the order the task list came, so the comparison also requires the
  // summary to sort tasks as that list does.
  for (std::size_t i = 0; i < pending.size() && i < 5; ++i) recent.push_back(pending[i]);
  figures["recentTasks"] = recent;
  return figures;
}

TEST(FarmSummary, EqualsTheFiguresOfTheWholeLists) {
  Db db;
  const Days days;
  // Both farms get the same base rows, so a summary that forgot to filter by farm would show
  // doubled figures.
  for (const char* farm : {"f", "g"}) {
    db.worker(farm, "active");
    db.item(farm, "expired");
    db.expense(farm, 1000, days.first_of_month);
    db.animal(farm);
    db.machine(farm);
  }
  db.worker("f", "active");
  db.worker("f", "inactive");
  // Seven pending tasks, two of them undated, and a completed one due first of all.
  db.task("f", "pending", "2026-05-03");
  db.task("f", "pending", nullptr);
  db.task("f", "in_progress", "2026-05-01");
  // Due before all others, so it would head the recent tasks if completed ones were not left out.
  db.task("f", "completed", "2026-04-01");
  db.task("f", "pending", "2026-05-04");
  db.task("f", "pending", nullptr);
  db.task("f", "pending", "2026-05-02");
  db.task("f", "pending", "2026-05-09");
  db.task("g", "pending", nullptr);
  db.item("f", "in_stock");
  db.item("f", "out_of_stock");
  db.expense("f", 250.5, days.first_of_month);
  db.expense("f", 99, days.last_of_previous);
  // An expense without a date belongs to no month, so its 7 must be missing from the sum.
  db.expense("f", 7, "");
  db.cycle("f", "t", "failed", 3, "acres");
  db.cycle("f", "t", "harvested", 4, "acres");
  db.cycle("f", "t", "growing", 2, "acres");
  db.cycle("f", "t", "planted", 1.5, "hectares");
  // With growing and planted this makes three active cycles that have an area: 2 + 1 acres are
  // about 1.214057 hectares, and 1.5 more give 2.714057. The seeded cycle has no area, so it
  // counts as active but not among those three.
  db.cycle("f", "t", "planned", 1, "acres");
  db.cycle("g", "tg", "growing", 9, "acres");
  db.animal("f");

  ordered_json summary = data::get_farm_summary(db.service, "f", data::local_month());
  const ordered_json expected = from_lists(db, "f", days.today);
  // Walks the keys of the expected figures only, so the summary may hold more, such as activeArea,
  // which is checked on its own below.
  for (const auto& [key, value] : expected.items()) {
    EXPECT_EQ(summary[key], value) << key;
  }
  // Fixed numbers as well, since the two computations could agree on a wrong figure. Farm f has
  // eight tasks, one of them completed; its expenses this month are 1000 + 250.5.
  EXPECT_EQ(summary["pendingTasks"], 7);
  EXPECT_EQ(summary["monthlyExpenses"], 1250.5);
  EXPECT_EQ(summary["activeCrops"], 4) << "both planned cycles, growing, planted";
  std::vector<json> recent_due;
  for (const auto& task : summary["recentTasks"]) recent_due.push_back(task["due_date"]);
  // Undated tasks come first, then the earliest due dates. The limit of five cuts off 2026-05-04
  // and 2026-05-09.
  EXPECT_EQ(recent_due,
            (std::vector<json>{nullptr, nullptr, "2026-05-01", "2026-05-02", "2026-05-03"}));
  // 3 acres and 1.5 hectares, in the metric farm's hectares.
  EXPECT_EQ(summary["activeArea"],
            ordered_json::parse(R"({"unit": "hectares", "area": 2.714056927, "cycles": 3,
                                    "others": []})"));
}

TEST(FarmSummary, TheMonthsExpensesAreTheDatesThatStartWithIt) {
  Db db;
  // Powers of two, so the sum names the expenses counted.
  const std::vector<std::pair<const char*, int>> dated = {
      {"2026-09-01", 1}, {"2026-09-30", 2},   {"2026-09-15T10:00:00Z", 4},
      {"2026-10-01", 8}, {"2026-08-31", 16},  {"2026-09", 32},
      {"2026-0", 64},    {"2026-12-31", 128}, {"2027-01-01", 256},
      {"2026-0:", 512},  {"", 1024}};
  for (const auto& [date, amount] : dated) db.expense("f", amount, date);
  EXPECT_EQ(data::get_farm_summary(db.service, "f", "2026-09")["monthlyExpenses"], 1 + 2 + 4 + 32);
  // December and the following January check that the end of a month is also right where the year
  // changes.
  EXPECT_EQ(data::get_farm_summary(db.service, "f", "2026-12")["monthlyExpenses"], 128);
  EXPECT_EQ(data::get_farm_summary(db.service, "f", "2027-01")["monthlyExpenses"], 256);
}

TEST(FarmSummary, CreatesMissingSettingsAndReadsTheirCurrency) {
  Db db;
  // Shows that no settings row exists yet, so the one found after the first summary was written by
  // that call.
  EXPECT_TRUE(db.select("SELECT * FROM farm_settings WHERE farm_id = 'f'").empty());
  const ordered_json first = data::get_farm_summary(db.service, "f", "2026-05");
  EXPECT_EQ(first["currency"], "GHS");
  // The default is stored, not only reported; at(0) throws if the row is missing.
  EXPECT_EQ(db.select("SELECT currency FROM farm_settings WHERE farm_id = 'f'").at(0)["currency"],
            "GHS");
  EXPECT_TRUE(first["activeArea"].is_null()) << "the seeded cycle has no area";
  // A farm without tasks gives an empty array, not null.
  EXPECT_EQ(first["recentTasks"], ordered_json::array());

  db.execute("UPDATE farm_settings SET currency = 'CUSTOM:XYZ' WHERE farm_id = 'f'");
  EXPECT_EQ(data::get_farm_summary(db.service, "f", "2026-05")["currency"], "CUSTOM:XYZ");
  // An empty stored currency is reported as the default, whereas any other text, as with
  // CUSTOM:XYZ above, is passed on unchanged.
  db.execute("UPDATE farm_settings SET currency = '' WHERE farm_id = 'f'");
  EXPECT_EQ(data::get_farm_summary(db.service, "f", "2026-05")["currency"], "GHS");
}

TEST(FarmSummary, RefusesAMalformedMonth) {
  Db db;
  // One case each for a missing zero, a month above 12, free text, a full date and nothing at all.
  // The full date shows that a valid month at the start is not enough.
  for (const char* month : {"2026-5", "2026-13", "May 2026", "2026-05-01", ""}) {
    EXPECT_EQ(testing_support::error_of([&] { data::get_farm_summary(db.service, "f", month); }),
              "invalid argument month: expected a month (YYYY-MM)")
        << month;
  }
}

}  // namespace
