// Expenses on a real database: the insert's defaults and receipt flag, date ordering, and the
// generic update that writes the receipt as 1/0.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "data/crops/crop_cycles.h"
#include "data/crops/crop_types.h"
#include "data/data_api.h"
#include "data/expenses/expenses.h"
#include "data/expenses/expenses_page.h"
#include "data/farms/farms.h"
#include "data/livestock/livestock.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

using testing_support::error_of;

// Each test builds its own, so ids and row counts never carry over from one test to another.
struct Db : testing_support::DataDb {
  Db() {
    add_user("alice", "Alice");
    farm_id = data::create_farm(service, "alice", "Hill", std::nullopt, std::nullopt).id;
  }
  // Reads the stored row afresh, so a test sees what the table holds and not what a call reported.
  // A missing id makes at(0) throw.
  ordered_json expense(const std::string& id) {
    return select("SELECT * FROM expenses WHERE id = $1", json::array({id})).at(0);
  }
  // Creates an expense from a valid base and returns its id. The given fields are laid over the
  // base: {"amount": "12"} replaces 120.5, and an unknown key such as `supplier` is added and
  // reaches create_expense.
  std::string add(const json& fields) {
    json expense = {{"description", "Seed"},
                    {"category", "Seeds & Plants"},
                    {"amount", 120.5},
                    {"date", "2026-03-02"}};
    expense.update(fields);
    return data::create_expense(service, farm_id, expense)["id"];
  }
  std::string farm_id;
};

TEST(Expenses, CreateFillsDefaultsAndStoresTheReceiptAsOneOrZero) {
  Db db;
  struct Case {
    const char* what;
    json given;
    json expected;
  };
  // Left out, null and empty optionals all lead to these same values, so an empty status is stored
  // as "paid" and a null receipt as 0.
  const json defaults = {
      {"vendor", ""}, {"payment_method", ""}, {"status", "paid"}, {"receipt", 0}, {"tags", ""}};
  const Case cases[] = {
      {"only the required fields", json::object(), defaults},
      {"empty and null optionals",
       {{"vendor", ""},
        {"payment_method", nullptr},
        {"status", ""},
        {"receipt", nullptr},
        {"tags", ""}},
       defaults},
      {"every field",
       {{"vendor", "Agro Ltd"},
        {"payment_method", "Cash"},
        {"status", "pending"},
        {"receipt", true},
        {"tags", "seeds, tomatoes"}},
       {{"vendor", "Agro Ltd"},
        {"payment_method", "Cash"},
        {"status", "pending"},
        {"receipt", 1},
        {"tags", "seeds, tomatoes"}}},
      {"receipt false", {{"receipt", false}}, {{"receipt", 0}}},
      {"receipt as a number", {{"receipt", 1}}, {{"receipt", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ordered_json row = db.expense(db.add(c.given));
    EXPECT_EQ(row["farm_id"], db.farm_id);
    EXPECT_EQ(row["amount"], 120.5);
    EXPECT_EQ(row["description"], "Seed");
    EXPECT_EQ(row["created_at"], row["updated_at"]);
    // `column` runs over the expected fields only, so the cases that set just the receipt check
    // just the receipt here.
    for (const auto& [column, value] : c.expected.items()) EXPECT_EQ(row[column], value) << column;
  }

  EXPECT_EQ(error_of([&] {
              db.add({{"supplier", "x"}});
            }),
            "unknown field \"supplier\" for expenses");
  EXPECT_EQ(error_of([&] {
              db.add({{"amount", "12"}});
            }),
            "invalid value for amount: expected a number");
  // Calls create_expense directly because the helper always supplies an amount. The missing field
  // is caught by the table's NOT NULL constraint, while a wrong type, as above, is refused with a
  // text that names the field.
  EXPECT_EQ(error_of([&] {
              data::create_expense(
                  db.service, db.farm_id,
                  {{"description", "x"}, {"category", "Fuel"}, {"date", "2026-01-01"}});
            }),
            "error returned from database: (code: 1299) NOT NULL constraint failed: "
            "expenses.amount");
}

TEST(Expenses, ListedByDateNewestFirst) {
  Db db;
  // Entered as March, May, January, so that neither the order of entry nor its reverse gives the
  // expected list. Only sorting by date does.
  db.add({{"description", "March"}, {"date", "2026-03-01"}});
  db.add({{"description", "May"}, {"date", "2026-05-20"}});
  db.add({{"description", "January"}, {"date", "2026-01-15"}});
  std::vector<std::string> order;
  for (const auto& row : data::get_expenses_by_farm(db.service, db.farm_id))
    order.push_back(row["description"]);
  EXPECT_EQ(order, (std::vector<std::string>{"May", "March", "January"}));
}

TEST(Expenses, GenericUpdateWritesTheReceiptAsOneOrZero) {
  Db db;
  const std::string id = db.add({{"vendor", "Agro"}, {"tags", "seed"}});
  // Any value is reduced to 1 or 0: true, 1 and "yes" store 1, while false, 0, null and "" store
  // 0.
  const std::pair<json, int> receipts[] = {{true, 1},    {false, 0}, {1, 1}, {0, 0},
                                           {nullptr, 0}, {"yes", 1}, {"", 0}};
  for (const auto& [given, stored] : receipts) {
    SCOPED_TRACE(given.dump());
    data::update_expense(db.service, id, {{"receipt", given}});
    EXPECT_EQ(db.expense(id)["receipt"], stored);
  }

  // What the edit dialog sends: every field, a cleared vendor and tags stored empty.
  data::update_expense(db.service, id,
                       {{"description", "Seed potatoes"},
                        {"amount", 99.99},
                        {"vendor", ""},
                        {"tags", ""},
                        {"status", "pending"},
                        {"created_at", "1999"}});
  // Kept as the baseline for the refusals below. The `created_at` that was sent is passed over
  // without an error, and the remaining fields are written.
  const ordered_json row = db.expense(id);
  EXPECT_EQ(row["description"], "Seed potatoes");
  EXPECT_EQ(row["amount"], 99.99);
  EXPECT_EQ(row["vendor"], "");
  EXPECT_EQ(row["tags"], "");
  EXPECT_EQ(row["status"], "pending");
  EXPECT_NE(row["created_at"], "1999");

  // One unknown field refuses the whole change, so the valid amount of 1 beside it must not be
  // stored.
  EXPECT_THROW(data::update_expense(db.service, id, {{"amount", 1}, {"total", 2}}),
               std::invalid_argument);
  // An array is not reduced to 1 or 0 as the values above are; it is refused.
  EXPECT_THROW(data::update_expense(db.service, id, {{"receipt", json::array()}}),
               std::invalid_argument);
  // Compares every column with the baseline, so a partial write by either refused update would
  // show.
  EXPECT_EQ(db.expense(id), row);

  data::delete_expense(db.service, id);
  EXPECT_EQ(data::get_expenses_by_farm(db.service, db.farm_id), ordered_json::array());
}

TEST(Expenses, CallChannel) {
  Db db;
  ipc::Dispatcher dispatcher;
  data::register_expenses_api(dispatcher, db.service);
  ipc::Reply created =
      dispatcher.dispatch("plugin:data|createExpense", {{"farmId", db.farm_id},
                                                        {"expense",
                                                         {{"description", "Diesel"},
                                                          {"category", "Fuel"},
                                                          {"amount", 80},
                                                          {"date", "2026-02-01"},
                                                          {"receipt", true}}}});
  ASSERT_TRUE(created.ok) << created.error;
  // The reply carries the stored form, so the true that was sent comes back as 1.
  EXPECT_EQ(created.value["receipt"], 1);
  const std::string id = created.value["id"];
  ASSERT_TRUE(dispatcher
                  .dispatch("plugin:data|updateExpense",
                            {{"expenseId", id}, {"changes", {{"receipt", false}}}})
                  .ok);
  ipc::Reply listed =
      dispatcher.dispatch("plugin:data|getExpensesByFarm", {{"farmId", db.farm_id}});
  ASSERT_TRUE(listed.ok) << listed.error;
  // Shows that the update went through the channel: the receipt was 1 after the create and is 0
  // once `receipt` was sent as false.
  EXPECT_EQ(listed.value.at(0)["receipt"], 0);
  ASSERT_TRUE(dispatcher.dispatch("plugin:data|deleteExpense", {{"expenseId", id}}).ok);
  EXPECT_EQ(dispatcher.dispatch("plugin:data|getExpensesByFarm", {{"farmId", db.farm_id}}).value,
            ordered_json::array());
}

TEST(Expenses, LinksNameTheFarmsOwnCycleOrAnimalsAndEmptyWhenTheyGo) {
  Db db;
  // Two farms are needed: this mixed one can link costs to both cycles and animals, while the
  // fixture's farm, created without a type, is treated as a crop farm and cannot link to animals.
  const std::string mixed =
      data::create_farm(db.service, "alice", "Mixed", std::nullopt, std::nullopt, "mixed").id;
  // Creates a crop type and starts a cycle of it on the given farm, then returns the cycle's id.
  // Running it for both farms yields a cycle that exists but belongs to the other farm.
  const auto cycle_of = [&](const std::string& farm) {
    const ordered_json type = data::create_crop_type(
        db.service, farm, {{"name", "Maize"}, {"yield_unit", "kg"}, {"area_unit", "acres"}});
    return data::start_crop_cycle(db.service, type, farm,
                                  {{"cycle_name", "North"}, {"planting_date", "2025-03-01"}},
                                  json::array())["id"]
        .get<std::string>();
  };
  const std::string cycle = cycle_of(mixed);
  const std::string crop_farm_cycle = cycle_of(db.farm_id);
  const std::string goat = data::create_livestock(
      db.service, mixed, {{"type", "goat"}, {"acquisition_date", "2025-01-01"}})["id"];
  const json base = {
      {"description", "Feed"}, {"category", "Fuel"}, {"amount", 10}, {"date", "2026-03-02"}};
  // Works on a copy, so `base` stays free of links and can be used by itself later.
  const auto with = [&](const json& links) {
    json expense = base;
    expense.update(links);
    return expense;
  };

  struct Refusal {
    const char* what;
    std::string farm;
    json links;
    std::string error;
  };
  // Each case breaks one rule. A cycle of another farm gets the same "not found" text that an
  // unknown animal gets, and the last farm cases use valid ids, so only the combination is at
  // fault.
  const Refusal refusals[] = {
      {"another farm's cycle", mixed, {{"crop_cycle_id", crop_farm_cycle}}, "Crop cycle not found"},
      {"unknown animal", mixed, {{"livestock_id", "gone"}}, "Animal not found"},
      {"animals on a crop farm",
       db.farm_id,
       {{"livestock_type", "goat"}},
       "Only livestock and mixed farms can link a cost to animals"},
      {"cycle and animal",
       mixed,
       {{"crop_cycle_id", cycle}, {"livestock_id", goat}},
       "An expense is linked to a crop cycle or to livestock, not both"},
      {"a number", mixed, {{"crop_cycle_id", 5}}, "invalid value for crop_cycle_id: expected text"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    EXPECT_EQ(
        error_of([&] { data::create_expense(db.service, refusal.farm, with(refusal.links)); }),
        refusal.error);
  }
  // The links are checked before anything is stored: none of the five refusals leaves a row.
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM expenses").at(0)["n"], 0);

  const ordered_json on_cycle =
      data::create_expense(db.service, mixed, with({{"crop_cycle_id", cycle}}));
  EXPECT_EQ(on_cycle["crop_cycle_id"], cycle);
  // The empty crop_cycle_id counts as no link. It therefore does not clash with the animal, and it
  // is stored as null, not as an empty text.
  const ordered_json on_goat = data::create_expense(
      db.service, mixed, with({{"livestock_id", goat}, {"crop_cycle_id", ""}}));
  EXPECT_EQ(on_goat["livestock_type"], "goat");  // filled in from the animal
  EXPECT_TRUE(on_goat["crop_cycle_id"].is_null());
  // This cost names a kind of animal without a particular one, and the next has no link at all.
  // With the two above, the farm now has four expenses.
  data::create_expense(db.service, mixed, with({{"livestock_type", "goat"}}));
  data::create_expense(db.service, mixed, base);
  // Moving a cost from the animal to the cycle needs the animal link emptied in the same change.
  EXPECT_EQ(error_of([&] {
              // Only the cycle is sent, yet the change is refused, because the rule is applied to
              // the links as they would stand afterwards, with the stored animal still in place.
              data::update_expense(db.service, on_goat["id"], {{"crop_cycle_id", cycle}});
            }),
            "An expense is linked to a crop cycle or to livestock, not both");

  struct Filter {
    std::string link;
    std::size_t listed;
  };
  // "type:goat" finds two: the cost with only the type, and the one linked to the goat, whose type
  // was filled in. An unknown id such as "cycle:x" lists nothing and is no error.
  const Filter filters[] = {
      {"all", 4}, {"cycle:" + cycle, 1}, {"animal:" + goat, 1}, {"type:goat", 2}, {"cycle:x", 0}};
  for (const Filter& filter : filters) {
    SCOPED_TRACE(filter.link);
    data::ExpenseQuery query;
    query.farm_id = mixed;
    query.today = "2026-03-10";
    query.link = filter.link;
    EXPECT_EQ(data::list_expenses_page(db.service, query, data::Page{})["rows"].size(),
              filter.listed);
  }
  data::ExpenseQuery bad;
  bad.farm_id = mixed;
  bad.today = "2026-03-10";
  // An unknown kind before the colon throws, in contrast to an unknown id after a known kind.
  bad.link = "field:1";
  EXPECT_THROW(data::list_expenses_page(db.service, bad, data::Page{}), std::invalid_argument);

  // Deleting what a cost was spent on keeps the cost and empties its link.
  data::delete_crop_cycle(db.service, cycle);
  // Must come after the filter checks, which still need the links to the cycle and the goat.
  data::delete_livestock(db.service, goat);
  EXPECT_TRUE(db.expense(on_cycle["id"])["crop_cycle_id"].is_null());
  EXPECT_TRUE(db.expense(on_goat["id"])["livestock_id"].is_null());
  // Only the link to the particular animal is emptied. The type stays, so the record still says
  // the money went on goats.
  EXPECT_EQ(db.expense(on_goat["id"])["livestock_type"], "goat");
  // The same four as before the deletions: removing a cycle or an animal takes no expense with it.
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM expenses").at(0)["n"], 4);
}

}  // namespace
