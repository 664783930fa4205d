// The expenses list read a page at a time: the same rows in the same order as the whole list,
// the screen's filters and search (one trimmed tag at a time, any script's case), and the figures
// the screen shows, on a small farm with a tie of dates and a tie of category totals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "data/data_api.h"
#include "data/expenses/expenses.h"
#include "data/farms/farms.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

struct Farm : testing_support::DataDb {
  Farm() {
    add_user("alice", "Alice");
    farm = data::create_farm(service, "alice", "Hill", std::nullopt, std::nullopt).id;
    other = data::create_farm(service, "alice", "Vale", std::nullopt, std::nullopt).id;
    data::register_expenses_api(dispatcher, service);
    // Equal dates: "b" then "c" are written, and the list shows the newer row first.
    add("a", "Seed maize", "Seeds & Plants", 150, "2027-01-05", "Agro Ltd", "paid",
        "seeds, tomatoes");
    add("b", "Engrais CÔTE", "Fertilizers", 200, "2026-12-28", "Société Générale", "pending",
        nullptr);
    add("c", "Labour crew", "Labor", 200, "2026-12-28", nullptr, "paid", "");
    add("d", "Diesel", "Fuel", 75.25, "2026-06-01", "", "overdue",
        " diesel ,\u00A0red tag\u00A0, ,x");
    add("e", "Old fence", "Tools & Equipment", 1000, "2025-12-15", nullptr, "paid", "toma, toes");
    // An amount that is not a number, as only a direct write can leave one: it counts as 0.
    add("f", "Broken amount", "Maintenance", "abc", "2027-01-02", nullptr, "paid", nullptr);
    // Another farm's expense of this month, counted nowhere here.
    add("g", "Seed maize", "Seeds & Plants", 150, "2027-01-05", nullptr, "paid", nullptr);
    execute("UPDATE expenses SET farm_id = $1 WHERE id = 'g'", json::array({other}));
  }

  void add(const std::string& id, const std::string& description, const std::string& category,
           const json& amount, const std::string& date, const json& vendor,
           const std::string& status, const json& tags) {
    execute(
        "INSERT INTO expenses (id, farm_id, description, category, amount, date, vendor, status, "
        "receipt, tags, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, 0, $9, "
        "'2027-01-01T00:00:00.000Z', '2027-01-01T00:00:00.000Z')",
        json::array({id, farm, description, category, amount, date, vendor, status, tags}));
  }

  ipc::Reply call(json args) {
    if (!args.contains("farmId")) args["farmId"] = farm;
    if (!args.contains("today")) args["today"] = "2027-01-10";
    return dispatcher.dispatch("plugin:data|listExpensesPage", args);
  }
  ordered_json page(const json& args) {
    ipc::Reply reply = call(args);
    EXPECT_TRUE(reply.ok) << args.dump() << ": " << reply.error;
    return reply.value;
  }
  std::vector<std::string> ids(const json& args) {
    std::vector<std::string> found;
    const ordered_json listed = page(args);
    for (const auto& row : listed["rows"]) found.push_back(row["id"]);
    return found;
  }

  ipc::Dispatcher dispatcher;
  std::string farm, other;
};

using Ids = std::vector<std::string>;

TEST(ExpensesPage, ListsTheWholeListsRowsInItsOrderPageByPage) {
  Farm db;
  const ordered_json whole = data::get_expenses_by_farm(db.service, db.farm);
  EXPECT_EQ(db.page(json::object())["rows"], whole);
  EXPECT_EQ(db.ids(json::object()), (Ids{"a", "f", "c", "b", "d", "e"}));

  ordered_json joined = ordered_json::array();
  for (int offset = 0; offset < 8; offset += 4) {
    const ordered_json part = db.page({{"offset", offset}, {"limit", 4}});
    EXPECT_EQ(part["total"], 6);
    for (const auto& row : part["rows"]) joined.push_back(row);
  }
  EXPECT_EQ(joined, whole);
  EXPECT_EQ(db.page({{"offset", 6}})["rows"], ordered_json::array());

  // A later page may leave the figures out; its rows and count are the same.
  const json later = {{"offset", 2}, {"limit", 2}, {"search", "e"}};
  json without = later;
  without["summary"] = false;
  const ordered_json lean = db.page(without);
  const ordered_json full = db.page(later);
  EXPECT_EQ(lean["rows"], full["rows"]);
  EXPECT_EQ(lean["total"], full["total"]);
  EXPECT_TRUE(lean["summary"].is_null());
}

TEST(ExpensesPage, FiltersAndSearchesAsTheScreenDoes) {
  Farm db;
  struct Case {
    json args;
    Ids expected;
  };
  const Case cases[] = {
      {{{"search", "tomatoes"}}, {"a"}},
      {{{"search", "TOMA"}}, {"a", "e"}},
      // One tag at a time, each trimmed first: no match across a comma or a trimmed space.
      {{{"search", "toma, toes"}}, {}},
      {{{"search", " tom"}}, {}},
      {{{"search", "red tag"}}, {"d"}},
      {{{"search", "tag\u00A0"}}, {}},
      // Description and vendor, in any script's case.
      {{{"search", "côte"}}, {"b"}},
      {{{"search", "SOCIÉTÉ"}}, {"b"}},
      {{{"search", "agro"}}, {"a"}},
      {{{"search", "nothing like it"}}, {}},
      {{{"category", "Labor"}}, {"c"}},
      {{{"status", "pending"}}, {"b"}},
      {{{"status", "overdue"}}, {"d"}},
      {{{"period", "this_month"}}, {"a", "f"}},
      // In January, last month is December of the year before.
      {{{"period", "last_month"}}, {"c", "b"}},
      {{{"period", "this_year"}}, {"a", "f"}},
      {{{"period", "last_month"}, {"today", "2026-07-04"}}, {"d"}},
      {{{"period", "this_year"}, {"today", "2026-07-04"}}, {"c", "b", "d"}},
      {{{"period", "last_month"}, {"status", "paid"}}, {"c"}},
      {{{"search", "seed"}, {"period", "this_month"}, {"category", "Seeds & Plants"}}, {"a"}},
  };
  for (const auto& [args, expected] : cases) {
    EXPECT_EQ(db.ids(args), expected) << args.dump();
    EXPECT_EQ(db.page(args)["total"], expected.size()) << args.dump();
  }
}

TEST(ExpensesPage, SumsTheListedAndComparesMonthsOverEveryExpense) {
  Farm db;
  const auto categories = [](const ordered_json& summary) {
    std::vector<std::pair<std::string, double>> lines;
    for (const auto& line : summary["categories"])
      lines.emplace_back(line["category"], line["total"]);
    return lines;
  };
  using Lines = std::vector<std::pair<std::string, double>>;

  ordered_json all = db.page({{"limit", 1}})["summary"];
  EXPECT_DOUBLE_EQ(all["total"], 1625.25);
  EXPECT_DOUBLE_EQ(all["paid"], 1350);
  EXPECT_DOUBLE_EQ(all["pending"], 200);
  EXPECT_DOUBLE_EQ(all["thisMonth"], 150);
  EXPECT_DOUBLE_EQ(all["lastMonth"], 400);
  // Equal totals keep the order in which the categories first appear in the list.
  EXPECT_EQ(categories(all), (Lines{{"Tools & Equipment", 1000},
                                    {"Labor", 200},
                                    {"Fertilizers", 200},
                                    {"Seeds & Plants", 150},
                                    {"Fuel", 75.25},
                                    {"Maintenance", 0}}));

  const ordered_json december = db.page({{"period", "last_month"}})["summary"];
  EXPECT_DOUBLE_EQ(december["total"], 400);
  EXPECT_DOUBLE_EQ(december["paid"], 200);
  EXPECT_DOUBLE_EQ(december["pending"], 200);
  EXPECT_DOUBLE_EQ(december["thisMonth"], 150);
  EXPECT_DOUBLE_EQ(december["lastMonth"], 400);
  EXPECT_EQ(categories(december), (Lines{{"Labor", 200}, {"Fertilizers", 200}}));

  const ordered_json july = db.page({{"search", "nothing"}, {"today", "2026-07-04"}})["summary"];
  EXPECT_DOUBLE_EQ(july["total"], 0);
  EXPECT_DOUBLE_EQ(july["thisMonth"], 0);
  EXPECT_DOUBLE_EQ(july["lastMonth"], 75.25);
  EXPECT_EQ(july["categories"], ordered_json::array());
}

TEST(ExpensesPage, RefusesBadArguments) {
  Farm db;
  const std::pair<json, std::string> refused[] = {
      {{{"period", "next_week"}},
       "invalid argument period: expected all, this_month, last_month or this_year"},
      {{{"today", "2027-13-01"}}, "invalid argument today: expected a date (YYYY-MM-DD)"},
      {{{"today", "10/01/2027"}}, "invalid argument today: expected a date (YYYY-MM-DD)"},
      {{{"limit", 0}}, "invalid argument limit: expected a whole number from 1 to 500"},
      {{{"offset", -5}}, "invalid argument offset: expected a whole number from 0"},
      {{{"search", 4}},
       "invalid args `search` for command `plugin:data|listExpensesPage`: expected a string"},
      {{{"summary", "no"}},
       "invalid args `summary` for command `plugin:data|listExpensesPage`: expected a boolean"},
  };
  for (const auto& [args, text] : refused) {
    const ipc::Reply reply = db.call(args);
    EXPECT_FALSE(reply.ok) << args.dump();
    EXPECT_EQ(reply.error, text) << args.dump();
  }
  // A farm without expenses lists nothing rather than failing.
  const ordered_json empty = db.page({{"farmId", "no-such-farm"}});
  EXPECT_EQ(empty["total"], 0);
  EXPECT_EQ(empty["rows"], ordered_json::array());
}

}  // namespace
