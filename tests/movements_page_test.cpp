// An item's movements a page at a time on a real database: the pages put together are the full
// list in its order (movements of one millisecond included), the count is the item's own, and
// bad page arguments are refused.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/dispatcher.h"
#include "data/data_api.h"
#include "data/stock/inventory.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Opens a database with two items on farm "f" and the inventory operations registered. The second
// item is there so that its movements would show up wherever a query forgot to filter by item.
struct Db : testing_support::DataDb {
  Db() {
    {
      // The lease ends with this block, before add_item goes back to the service.
      auto lease = service.getDatabase();
      testing_support::seed_crop_cycle(*lease);
    }
    data::register_inventory_api(dispatcher, service);
    item = add_item("Maize seed");
    other = add_item("Urea");
  }

  // Creates the item with quantity 0. The tests rely on this leaving no movement behind: after a
  // single add_movement the item's total must be exactly 1.
  std::string add_item(const std::string& name) {
    return data::create_inventory_item(
        service, "f",
        data::new_inventory_item_from_json({{"product_name", name},
                                            {"product_type", "supplies"},
                                            {"unit", "kg"},
                                            {"quantity", 0}}))["id"];
  }
  // Inserts the row directly so that a test can choose both its id and its time, which is what
  // makes movements of the same millisecond possible. The one timestamp fills movement_date and
  // created_at alike.
  void add_movement(const std::string& id, const std::string& inventory_id, double change,
                    const std::string& at) {
    execute(
        "INSERT INTO inventory_movements (id, inventory_id, farm_id, movement_type, "
        "quantity_change, previous_quantity, new_quantity, reason, movement_date, created_at) "
        "VALUES ($1, $2, 'f', $3, $4, 0, $4, $5, $6, $6)",
        json::array({id, inventory_id, change > 0 ? "in" : "out", change, "Reason " + id, at}));
  }
  ipc::Reply call(const std::string& operation, const json& args) {
    return dispatcher.dispatch("plugin:data|" + operation, args);
  }
  ordered_json page(int offset, int limit) {
    ipc::Reply reply = call("listInventoryMovementsPage",
                            {{"inventoryId", item}, {"offset", offset}, {"limit", limit}});
    // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions returning
    // void.
    EXPECT_TRUE(reply.ok) << reply.error;
    return reply.value;
  }

  ipc::Dispatcher dispatcher;
  std::string item, other;
};

TEST(MovementsPage, PagesPutTogetherAreTheFullListInItsOrder) {
  Db db;
  // Three written in one millisecond, inserted out of order of their ids.
  const std::pair<const char*, const char*> written[] = {
      {"m1", "2025-01-01T08:00:00.000Z"}, {"m5", "2025-01-03T08:00:00.000Z"},
      {"m3", "2025-01-02T08:00:00.000Z"}, {"m2", "2025-01-02T08:00:00.000Z"},
      {"m4", "2025-01-02T08:00:00.000Z"}, {"m6", "2024-12-31T08:00:00.000Z"},
      {"m7", "2025-02-01T08:00:00.000Z"},
  };
  double change = 1;
  // Multiplying by -2 gives -2, 4, -8, 16, -32, 64, -128, so "out" and "in" movements alternate
  // and no two rows have the same amount.
  for (const auto& [id, at] : written) db.add_movement(id, db.item, change *= -2, at);
  // Shares its millisecond with m2, m3 and m4, so without the item filter it would land among
  // them.
  db.add_movement("x1", db.other, 4, "2025-01-02T08:00:00.000Z");

  ipc::Reply full = db.call("getInventoryMovements", {{"itemId", db.item}});
  ASSERT_TRUE(full.ok) << full.error;
  ASSERT_EQ(full.value.size(), 7u);
  // Newest first, m7 and m5 come before the three tied rows. With a limit of 3 the first page
  // therefore ends inside the tie, and the pages only join up if ties are ordered the same way in
  // each query. 500 is the largest limit accepted.
  for (int limit : {1, 2, 3, 7, 500}) {
    ordered_json joined = ordered_json::array();
    // Runs past the seven rows on purpose: with a limit of 1, offsets 7 and 8 must give empty
    // pages that still report a total of 7.
    for (int offset = 0; offset < 9; offset += limit) {
      const ordered_json page = db.page(offset, limit);
      EXPECT_EQ(page["total"], 7) << limit;
      EXPECT_EQ(page["summary"], ordered_json::object());
      EXPECT_LE(page["rows"].size(), static_cast<std::size_t>(limit));
      for (const auto& row : page["rows"]) joined.push_back(row);
    }
    EXPECT_EQ(joined, full.value) << "pages of " << limit;
  }
  EXPECT_EQ(db.page(0, 2)["rows"][0]["id"], "m7");
}

TEST(MovementsPage, CountsOnlyTheItemsOwnAndNoneForAnUnknownItem) {
  Db db;
  db.add_movement("m1", db.item, 2, "2025-01-01T08:00:00.000Z");
  db.add_movement("x1", db.other, 4, "2025-01-02T08:00:00.000Z");
  db.add_movement("x2", db.other, -1, "2025-01-03T08:00:00.000Z");
  EXPECT_EQ(db.page(0, 100)["total"], 1);
  EXPECT_EQ(db.page(5, 100)["rows"], ordered_json::array()) << "past the end is empty";

  // Leaves out offset and limit, which are optional. An item that does not exist gives an empty
  // page, not an error.
  ipc::Reply unknown = db.call("listInventoryMovementsPage", {{"inventoryId", "nothing"}});
  ASSERT_TRUE(unknown.ok) << unknown.error;
  EXPECT_EQ(unknown.value, ordered_json({{"rows", ordered_json::array()},
                                         {"total", 0},
                                         {"summary", ordered_json::object()}}));
  // Written through the data operation, the movement reads back as the full list gives it.
  data::update_inventory_quantity(db.service, {db.item, 3, "Delivery", std::nullopt, "in"});
  // The test gives this movement no date, and it must come ahead of m1, dated January 2025.
  EXPECT_EQ(db.page(0, 1)["rows"][0]["reason"], "Delivery");
}

TEST(MovementsPage, RefusesBadArguments) {
  Db db;
  // Pairs the arguments with text the error must contain. -1 and 501 lie just outside the accepted
  // ranges; for the missing id and the non-number only the argument's name is required.
  const std::pair<json, std::string> refused[] = {
      {json::object(), "inventoryId"},
      {{{"inventoryId", db.item}, {"offset", -1}},
       "invalid argument offset: expected a whole number from 0"},
      {{{"inventoryId", db.item}, {"limit", 501}},
       "invalid argument limit: expected a whole number from 1 to 500"},
      {{{"inventoryId", db.item}, {"limit", "ten"}}, "limit"},
  };
  for (const auto& [args, text] : refused) {
    ipc::Reply reply = db.call("listInventoryMovementsPage", args);
    EXPECT_FALSE(reply.ok) << args;
    // Searches within the message, since some of the expected texts are only a part of it.
    EXPECT_NE(reply.error.find(text), std::string::npos) << reply.error;
  }
}

}  // namespace
