// The farm details figures on a real database: each panel's boundaries (the six months and six
// weeks that end today, cancelled sales, inactive cycles, the most used area unit), and an empty
// farm that must come back with zeros and empty lists rather than anything invented.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dashboard/farm_figures.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Fills a farm through small insert helpers and compares the figures computed for one fixed day
// with hand-worked values. The day is passed in, so the month and week windows do not move with
// the clock. Each test starts from its own Db, adds only the rows its panel needs, and reads the
// result through figures, with column pulling one field out of a list of rows. A second farm of
// the same owner stays empty to show that figures are kept apart by farm.
constexpr char kToday[] = "2026-05-20";  // a Wednesday; its week starts on Monday the 18th

struct Db : testing_support::DataDb {
  Db() {
    {
      // Scoped so that the lease is given back before the execute calls that follow.
      auto lease = service.getDatabase();
      testing_support::seed_crop_cycle(*lease);  // farm f, crop type t "Yam", cycle c
    }
    // A harvested cycle adds no crop area, so the seeded one stays out of that chart. It still
    // counts as an old event for the recent activity.
    execute("UPDATE crop_cycles SET status = 'harvested' WHERE id = 'c'");
    execute(
        "INSERT INTO farms (id, name, owner_id, created_at, updated_at) "
        "VALUES ('empty', 'E', 'u', 'x', 'x')");
    execute(
        "INSERT INTO crop_types (id, farm_id, name, created_at, updated_at) "
        "VALUES ('maize', 'f', 'Maize', 'x', 'x'), ('beans', 'f', 'Beans', 'x', 'x')");
  }
  // One counter serves all tables, so ids are unique across the whole database and not just within
  // a table.
  int next = 0;
  // Row ids r1, r2, ...
  std::string id() {
    std::string row = std::to_string(++next);
    row.insert(row.begin(), 'r');
    return row;
  }

  // With quantity 1 the amount serves as unit price, total value and final amount alike.
  // created_at is fixed at 2026-01-01 whatever the sale date, and the recent activity test depends
  // on that.
  void sale(double amount, const std::string& date, const std::string& status) {
    execute(
        "INSERT INTO sales (id, crop_cycle_id, farm_id, quantity, unit, unit_price, total_value, "
        "quality_grade, packaging_type, sale_date, customer_name, payment_terms, status, "
        "final_amount, created_at, updated_at) VALUES ($1, 'c', 'f', 1, 'kg', $2, $2, 'A', "
        "'bag', $3, 'Ama', 'cash', $4, $2, $5, $5)",
        json::array({id(), amount, date, status, "2026-01-01T00:00:00.000Z"}));
  }
  void expense(double amount, const std::string& date) {
    execute(
        "INSERT INTO expenses (id, farm_id, description, category, amount, date, created_at, "
        "updated_at) VALUES ($1, 'f', 'Fuel', 'Fuel', $2, $3, 'x', 'x')",
        json::array({id(), amount, date}));
  }
  // due is json so that a test can pass nullptr and store a task without a due date.
  void task(const std::string& status, const json& due) {
    execute(
        "INSERT INTO tasks (id, farm_id, title, status, due_date, created_date, created_at, "
        "updated_at) VALUES ($1, 'f', 'T', $2, $3, 'x', 'x', 'x')",
        json::array({id(), status, due}));
  }
  void cycle(const std::string& type, const std::string& status, double area,
             const std::string& unit) {
    execute(
        "INSERT INTO crop_cycles (id, farm_id, crop_type_id, status, area_planted, area_unit, "
        "created_at, updated_at) VALUES ($1, 'f', $2, $3, $4, $5, 'x', 'x')",
        json::array({id(), type, status, area, unit}));
  }
  void animal(const std::string& type, const std::string& health, const json& production,
              double daily) {
    execute(
        "INSERT INTO livestocks (id, farm_id, type, acquisition_date, health_status, "
        "production_type, production_daily_average) VALUES ($1, 'f', $2, 'x', $3, $4, $5)",
        json::array({id(), type, health, production, daily}));
  }
  // created_at lies in May 2026, the month of kToday, so each item counts as added this month. A
  // max_level of 0 stands for an item with no maximum to measure against.
  void item(const std::string& name, double quantity, double max_level) {
    execute(
        "INSERT INTO inventory (id, farm_id, product_name, product_type, unit, quantity, "
        "max_stock_level, created_at, updated_at) VALUES ($1, 'f', $2, 'supplies', 'kg', $3, $4, "
        "'2026-05-02T08:00:00.000Z', 'x')",
        json::array({id(), name, quantity, max_level}));
  }
  ordered_json figures(const std::string& farm = "f") {
    return data::get_farm_details_figures(service, farm, kToday);
  }
};

// get throws when a field has the wrong type, for example a null where text is expected, so a
// malformed row fails the test.
template <typename T>
std::vector<T> column(const ordered_json& rows, const char* key) {
  std::vector<T> values;
  for (const auto& row : rows) values.push_back(row[key].get<T>());
  return values;
}

TEST(FarmFigures, MoneyComesFromSalesAndExpensesOfTheLastSixMonths) {
  Db db;
  db.sale(500, "2026-05-02", "pending");
  db.sale(200, "2026-04-30", "confirmed");
  db.sale(1000, "2026-05-03", "cancelled");
  db.sale(50, "2025-11-30", "completed");  // before the six months, still revenue
  db.expense(300, "2026-05-01");
  db.expense(100, "2026-04-30");
  db.expense(10, "2025-12-01");
  db.expense(5, "2025-11-30");
  const ordered_json figures = db.figures();
  // 500 + 200 + 50: pending sales count, the cancelled 1000 does not, and the total has no date
  // limit, unlike the monthly rows.
  EXPECT_EQ(figures["totalRevenue"], 750.0);
  EXPECT_EQ(figures["currency"], "GHS");
  const ordered_json& monthly = figures["monthly"];
  // The window is whole calendar months, the current one included, and months without any rows are
  // still listed.
  EXPECT_EQ(
      column<std::string>(monthly, "month"),
      (std::vector<std::string>{"2025-12", "2026-01", "2026-02", "2026-03", "2026-04", "2026-05"}));
  EXPECT_EQ(column<double>(monthly, "revenue"), (std::vector<double>{0, 0, 0, 0, 200, 500}));
  EXPECT_EQ(column<double>(monthly, "expenses"), (std::vector<double>{10, 0, 0, 0, 100, 300}));
  // Revenue minus expenses per month, and it may be negative: December has only the expense of 10,
  // April gives 200 - 100 and May 500 - 300. The sale and the expense of 2025-11-30 fall in no
  // row.
  EXPECT_EQ(column<double>(monthly, "profit"), (std::vector<double>{-10, 0, 0, 0, 100, 200}));
}

TEST(FarmFigures, TasksOfTheLastSixWeeksByDueDate) {
  Db db;
  db.task("completed", "2026-05-19");
  db.task("pending", "2026-05-18");
  db.task("in_progress", "2026-05-24");  // Sunday: still this week
  db.task("pending", "2026-05-25");      // next week
  db.task("completed", "2026-04-13");    // Monday of the first week
  db.task("pending", "2026-04-12");      // the Sunday before it
  db.task("pending", nullptr);
  const ordered_json figures = db.figures();
  // Every task not completed counts, whatever its due date: the ones due 05-18, 05-24, 05-25 and
  // 04-12, and the undated one.
  EXPECT_EQ(figures["activeTasks"], 5);
  const ordered_json& weeks = figures["weeklyTasks"];
  EXPECT_EQ(column<std::string>(weeks, "weekStart"),
            (std::vector<std::string>{"2026-04-13", "2026-04-20", "2026-04-27", "2026-05-04",
                                      "2026-05-11", "2026-05-18"}));
  EXPECT_EQ(column<int>(weeks, "completed"), (std::vector<int>{1, 0, 0, 0, 0, 1}));
  // in_progress is counted as pending here, so the last week has 2: the tasks due Monday the 18th
  // and Sunday the 24th. Tasks due on 04-12 and 05-25 lie one day outside the window on either
  // side.
  EXPECT_EQ(column<int>(weeks, "pending"), (std::vector<int>{0, 0, 0, 0, 0, 2}));
}

TEST(FarmFigures, CropLandAnimalsMilkAndStockLevels) {
  Db db;
  db.cycle("maize", "growing", 2, "acres");
  db.cycle("maize", "planned", 1, "acres");
  db.cycle("beans", "planted", 1.5, "acres");
  db.cycle("beans", "growing", 4, "hectares");
  // Harvested and failed cycles no longer occupy land, so these two must add nothing to the areas.
  db.cycle("maize", "harvested", 9, "acres");
  db.cycle("beans", "failed", 9, "acres");
  db.animal("Cattle", "healthy", "Milk", 12.5);
  db.animal("Cattle", "sick", "Milk", 8);
  // Lower case on purpose: the production type has to match Milk whatever its case.
  db.animal("Goat", "healthy", "milk", 2);
  db.animal("Chicken", "healthy", "Eggs", 5);
  db.item("Feed", 10, 100);
  db.item("Seed", 50, 50);
  db.item("Fuel", 5, 0);
  const ordered_json figures = db.figures();

  // Acres and hectares in one chart, all in the metric farm's hectares.
  EXPECT_EQ(figures["cropArea"], ordered_json::parse(R"({"unit": "hectares",
      "slices": [{"name": "Beans", "area": 4.607028463}, {"name": "Maize", "area": 1.214056927}],
      "others": []})"));
  // Goat was inserted before Chicken and both count 1, so the order does not follow insertion.
  EXPECT_EQ(figures["livestockByType"], ordered_json::parse(R"([{"name": "Cattle", "value": 2},
      {"name": "Chicken", "value": 1}, {"name": "Goat", "value": 1}])"));
  EXPECT_EQ(
      figures["livestockByHealth"],
      ordered_json::parse(R"([{"name": "healthy", "value": 3}, {"name": "sick", "value": 1}])"));
  // Cattle give 12.5 + 8, the sick animal included; the Chicken's 5 are eggs and stay out.
  EXPECT_EQ(figures["milk"], ordered_json::parse(R"({"total": 22.5,
      "byType": [{"name": "Cattle", "value": 20.5}, {"name": "Goat", "value": 2.0}]})"));
  // Fuel has a maximum of 0, so it has no level to show, yet it is still one of the 3 items
  // counted below.
  EXPECT_EQ(column<std::string>(figures["inventoryLevels"], "item"),
            (std::vector<std::string>{"Feed", "Seed"}));
  EXPECT_EQ(figures["inventoryItems"], 3);
  EXPECT_EQ(figures["inventoryAddedThisMonth"], 3);
}

TEST(FarmFigures, RecentActivityIsTheFiveLatestEventsOfAnyKind) {
  Db db;
  // These rows are written out in full because the expense and task helpers store 'x' as
  // created_at, which cannot be placed in time.
  db.execute(
      "INSERT INTO workers (id, farm_id, name, role, status, join_date, created_at, updated_at) "
      "VALUES ('w', 'f', 'Kofi', 'Hand', 'active', '2026-05-03', '2026-05-10T00:00:00.000Z', 'x')");
  db.execute(
      "INSERT INTO tasks (id, farm_id, title, status, created_date, created_at, updated_at) "
      "VALUES ('k', 'f', 'Weed', 'completed', 'x', '2026-05-01T00:00:00.000Z', "
      "'2026-05-12T00:00:00.000Z')");
  db.execute(
      "INSERT INTO expenses (id, farm_id, description, category, amount, date, created_at, "
      "updated_at) VALUES ('e', 'f', 'Diesel', 'Fuel', 1, '2026-05-11', "
      "'2026-05-11T00:00:00.000Z', 'x')");
  db.sale(10, "2026-05-01", "pending");  // created 2026-01-01; the seeded cycle (2024) is older
  const ordered_json figures = db.figures();
  EXPECT_EQ(figures["workers"], 1);
  EXPECT_EQ(figures["workersJoinedThisMonth"], 1);
  // One task gives two events, its creation at created_at and its completion at updated_at. The
  // worker is placed by created_at, 05-10, not by the join date 05-03, and the sale by its
  // created_at, not by its sale date. The seeded cycle would be the sixth event and is cut off.
  EXPECT_EQ(figures["recentActivity"], ordered_json::parse(R"([
      {"kind": "task_completed", "subject": "Weed", "at": "2026-05-12T00:00:00.000Z"},
      {"kind": "expense", "subject": "Diesel", "at": "2026-05-11T00:00:00.000Z"},
      {"kind": "worker", "subject": "Kofi", "at": "2026-05-10T00:00:00.000Z"},
      {"kind": "task_created", "subject": "Weed", "at": "2026-05-01T00:00:00.000Z"},
      {"kind": "sale", "subject": "Ama", "at": "2026-01-01T00:00:00.000Z"}])"));
}

TEST(FarmFigures, AnEmptyFarmHasZerosAndEmptyPanels) {
  Db db;
  db.sale(500, "2026-05-02", "pending");  // on farm f: must not leak
  const ordered_json figures = db.figures("empty");
  for (const char* zero : {"totalRevenue", "activeTasks", "inventoryItems", "workers",
                           "inventoryAddedThisMonth", "workersJoinedThisMonth"}) {
    // json numbers compare by value, so 0 matches an integer zero as well as 0.0.
    EXPECT_EQ(figures[zero], 0) << zero;
  }
  // No data still means six months and six weeks, each filled with zeros, so the charts keep their
  // axes.
  EXPECT_EQ(figures["monthly"].size(), 6u);
  for (const auto& month : figures["monthly"]) EXPECT_EQ(month["revenue"], 0) << month;
  EXPECT_EQ(figures["weeklyTasks"].size(), 6u);
  for (const auto& week : figures["weeklyTasks"]) EXPECT_EQ(week["pending"], 0) << week;
  // Without any cycles there is no unit to name, so the whole crop area is null, while the lists
  // below must be empty arrays and not null.
  EXPECT_TRUE(figures["cropArea"].is_null());
  for (const char* empty :
       {"livestockByType", "livestockByHealth", "inventoryLevels", "recentActivity"}) {
    EXPECT_EQ(figures[empty], ordered_json::array()) << empty;
  }
  EXPECT_EQ(figures["milk"]["total"], 0);
  // Farm f exists and has data, so the date format alone causes the error, and the message names
  // the argument and the expected form.
  EXPECT_EQ(testing_support::error_of(
                [&] { data::get_farm_details_figures(db.service, "f", "20/05/2026"); }),
            "invalid argument today: expected a date (YYYY-MM-DD)");
}

}  // namespace
