// Stock on a real database: the status rules at creation and after a change, the signed trail,
// refusals that leave everything as it was, the loss that is one transaction, the partial update
// that builds SQL from field names, and delete with its cascades.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bridge/transaction.h"
#include "core/dispatcher.h"
#include "data/data_api.h"
#include "data/stock/inventory.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

using testing_support::error_of;

// Farm 'f' with crop cycle 'c' (what a sale row needs).
struct Db : testing_support::DataDb {
  // The lease lasts only for the constructor, so the calls a test makes afterwards can take the
  // database for themselves.
  Db() {
    auto lease = service.getDatabase();
    testing_support::seed_crop_cycle(*lease);
  }

  // The defaults fill the text fields the tests rarely care about, and update lets the caller's
  // fields replace them. Quantity has no default, so each test has to give it. The result is the
  // new item's id.
  std::string add_item(json fields) {
    json item = {{"product_name", "Maize seed"}, {"product_type", "supplies"}, {"unit", "kg"}};
    item.update(fields);
    return data::create_inventory_item(service, "f",
                                       data::new_inventory_item_from_json(item))["id"];
  }
  // Reads the row straight from the table, so checks see what was stored and not what a call
  // returned. at(0) throws when there is no such item.
  ordered_json item(const std::string& id) {
    return select("SELECT * FROM inventory WHERE id = $1", json::array({id})).at(0);
  }
  // Ordering by rowid gives the order of insertion even when movements share a timestamp, so
  // back() is the latest one.
  ordered_json movements(const std::string& id) {
    return select("SELECT * FROM inventory_movements WHERE inventory_id = $1 ORDER BY rowid",
                  json::array({id}));
  }
  // Both tables whole, to show that a refused call wrote nothing.
  json snapshot() {
    // Both lists are ordered by id so that two snapshots of the same data compare equal.
    // Timestamps are included, so even a changed updated_at would show.
    return json::array({select("SELECT * FROM inventory ORDER BY id"),
                        select("SELECT * FROM inventory_movements ORDER BY id")});
  }
  // QuantityChange takes the recorder before the movement type, the reverse of the parameters
  // here. Both are optional strings, so swapping them would still compile.
  void change(const std::string& id, double by, std::optional<std::string> type = std::nullopt,
              std::optional<std::string> recorded_by = std::nullopt) {
    data::update_inventory_quantity(service, {id, by, "Test", recorded_by, type});
  }
};

TEST(Inventory, CreationSetsStatusFromThreshold) {
  Db db;
  struct Case {
    const char* what;
    json fields;
    const char* status;
    double reorder_point;
  };
  // An item is low when its quantity is at or below its threshold: 0 against 0 and 5 against 5 are
  // low, while 4 against 3 is in stock. The last number is the reorder point that must be stored.
  const Case cases[] = {
      {"no thresholds, quantity 0 is low, never out", {{"quantity", 0}}, "low_stock", 0},
      {"no thresholds", {{"quantity", 3}}, "in_stock", 0},
      {"minimum stands in for a zero reorder point",
       {{"quantity", 5}, {"reorder_point", 0}, {"min_stock_level", 5}},
       "low_stock",
       5},
      {"reorder point wins over minimum",
       {{"quantity", 4}, {"reorder_point", 3}, {"min_stock_level", 5}},
       "in_stock",
       3},
      {"at the reorder point", {{"quantity", 3}, {"reorder_point", 3}}, "low_stock", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ordered_json row = db.item(db.add_item(c.fields));
    EXPECT_EQ(row["status"], c.status);
    // When the minimum stands in for a zero reorder point, it is also what gets stored: 0 with a
    // minimum of 5 is saved as 5.
    EXPECT_EQ(row["reorder_point"].get<double>(), c.reorder_point);
  }

  // Covers the other derived fields: total_value is 2.5 * 4 = 10, an empty category becomes null,
  // and the flag true is stored as 1.
  const std::string id = db.add_item({{"quantity", 2.5},
                                      {"unit_cost", 4},
                                      {"category", ""},
                                      {"supplier", "Agro Ltd"},
                                      {"auto_reorder", true}});
  const ordered_json row = db.item(id);
  EXPECT_EQ(row["total_value"].get<double>(), 10.0);
  EXPECT_TRUE(row["category"].is_null());
  EXPECT_TRUE(row["crop_cycle_id"].is_null());
  EXPECT_EQ(row["supplier"], "Agro Ltd");
  EXPECT_EQ(row["auto_reorder"], 1);
  EXPECT_EQ(row["created_at"], row["updated_at"]);
  EXPECT_EQ(db.movements(id), ordered_json::array());  // opening stock has no movement

  // Quantity is the one number the insert cannot do without; unknown fields are refused.
  for (const json& bad : {json{{"product_name", "x"}}, json{{"quantity", "3"}},
                          json{{"quantity", 1}, {"colour", "red"}}}) {
    SCOPED_TRACE(bad.dump());
    // The conversion from JSON throws before the database is involved. The text "3" is not turned
    // into a number.
    EXPECT_THROW(data::new_inventory_item_from_json(bad), std::invalid_argument);
  }
  // An unknown product type gets past the JSON conversion and is stopped by the table's CHECK. The
  // test looks for part of the message because SQLite adds the failed constraint to it.
  EXPECT_NE(error_of([&] {
              db.add_item({{"quantity", 1}, {"product_type", "seeds"}});
            }).find("CHECK constraint failed"),
            std::string::npos);
}

TEST(Inventory, QuantityChangesFollowTheChangeRuleAndKeepTheSign) {
  Db db;
  // The two thresholds differ on purpose. At quantity 4 the creation rule says in stock, since 4
  // is above 3, but the change rule says low, since 4 is below 5.
  const std::string id = db.add_item(
      {{"quantity", 4}, {"reorder_point", 3}, {"min_stock_level", 5}, {"unit_cost", 2}});
  struct Step {
    double by;
    std::optional<std::string> type;
    const char* status;
    double quantity;
    const char* stored_type;
  };
  // The change rule compares with the minimum (5), not the reorder point; a zero change is "out".
  const Step steps[] = {
      {0, std::nullopt, "low_stock", 4, "out"},
      {6, std::nullopt, "in_stock", 10, "in"},
      {-10, std::nullopt, "out_of_stock", 0, "out"},
      {2, "adjustment", "low_stock", 2, "adjustment"},
      {-0.5, "waste", "low_stock", 1.5, "waste"},
  };
  // Holds the quantity the next movement must start from. The steps run in order on one item and
  // form a chain: 4, 4, 10, 0, 2, 1.5.
  double previous = 4;
  // Who recorded a movement is the signed-in account ("u"), never the argument ("alice").
  db.execute("UPDATE users SET token = 'session' WHERE id = 'u'");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.by);
    db.change(id, step.by, step.type, "alice");
    const ordered_json row = db.item(id);
    EXPECT_EQ(row["status"], step.status);
    EXPECT_EQ(row["quantity"].get<double>(), step.quantity);
    // The unit cost is 2, so the value has to follow each change; after the step to 10 it is 20.
    EXPECT_EQ(row["total_value"].get<double>(), step.quantity * 2);
    const ordered_json movement = db.movements(id).back();
    EXPECT_EQ(movement["movement_type"], step.stored_type);
    // The change is stored with its sign, so taking out 10 is -10 and not 10 with type "out".
    EXPECT_EQ(movement["quantity_change"].get<double>(), step.by);
    EXPECT_EQ(movement["previous_quantity"].get<double>(), previous);
    EXPECT_EQ(movement["new_quantity"].get<double>(), step.quantity);
    EXPECT_EQ(movement["farm_id"], "f");
    EXPECT_EQ(movement["recorded_by"], "u");
    // The movement carries the same time as the item's update, so the two can be matched.
    EXPECT_EQ(movement["movement_date"], row["updated_at"]);
    EXPECT_EQ(movement["created_at"], row["updated_at"]);
    previous = step.quantity;
  }
  // This call lists the newest movement first, the reverse of the fixture's movements(), so the
  // last step is at index 0.
  EXPECT_EQ(data::get_inventory_movements(db.service, id).at(0)["movement_type"], "waste");

  // Stored quantities carry no binary residue: 0.1 + 0.2 - 0.3 is exactly 0, out of stock.
  const std::string dust = db.add_item({{"quantity", 0.1}, {"min_stock_level", 1}});
  db.change(dust, 0.2);
  // As doubles, 0.1 + 0.2 is 0.30000000000000004, so an exact match with 0.3 needs the sum rounded
  // before it is stored.
  EXPECT_EQ(db.item(dust)["quantity"].get<double>(), 0.3);
  db.change(dust, -0.3);
  EXPECT_EQ(db.item(dust)["quantity"].get<double>(), 0);
  // A leftover of about 5.6e-17 would be above zero but under the minimum of 1, and the item would
  // read as low stock instead of out.
  EXPECT_EQ(db.item(dust)["status"], "out_of_stock");
  EXPECT_EQ(db.movements(dust).back()["new_quantity"].get<double>(), 0);

  // A status set from outside lasts only until the next change.
  data::update_inventory_item(db.service, dust, {{"status", "expired"}});
  // 0 + 5 is above the minimum of 1, so the status is worked out again and "expired" is replaced.
  db.change(dust, 5);
  EXPECT_EQ(db.item(dust)["status"], "in_stock");
  EXPECT_EQ(db.movements(dust).back()["recorded_by"], "u");
  // Nobody signed in: nobody is named.
  db.execute("UPDATE users SET token = NULL");
  db.change(dust, 1, std::nullopt, "alice");
  EXPECT_TRUE(db.movements(dust).back()["recorded_by"].is_null());
}

TEST(Inventory, RefusedChangesWriteNothing) {
  Db db;
  const std::string id = db.add_item({{"quantity", 2}});
  // Leaves a quantity of 1 and one movement, so the snapshot below has rows in both tables to
  // protect.
  db.change(id, -1);
  const json before = db.snapshot();
  struct Case {
    const char* what;
    data::QuantityChange change;
    const char* error;
  };
  // With 1 in stock, a change of -1.0001 is only just too much. The exact -1 further down is
  // allowed and reaches zero.
  const Case cases[] = {
      {"unknown item", {"nope", 1, "r", {}, {}}, "Inventory item not found"},
      {"below zero", {id, -1.0001, "r", {}, {}}, "Inventory quantity cannot be negative"},
      {"unknown movement type", {id, 1, "r", {}, "gift"}, "invalid movement type: gift"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_of([&] { data::update_inventory_quantity(db.service, c.change); }), c.error);
    EXPECT_EQ(db.snapshot(), before);
  }

  // The item update and its movement land together or not at all.
  db.execute(
      "CREATE TRIGGER refuse_movement BEFORE INSERT ON inventory_movements "
      "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  // The trigger makes the movement insert fail, so an item already raised to 6 has to fall back to
  // 1 for the snapshots to match.
  EXPECT_NE(error_of([&] { db.change(id, 5); }).find("disk trouble"), std::string::npos);
  EXPECT_EQ(db.snapshot(), before);
  // The trigger has to go before the next block, whose change inserts a movement of its own.
  db.execute("DROP TRIGGER refuse_movement");

  // Composed into a caller's transaction, a later failure there takes the change back with it.
  {
    auto lease = db.service.getDatabase();
    // Nothing in this block commits, so the transaction rolls back when it ends. It is declared
    // after the lease and so is destroyed first, while the connection is still held.
    bridge::Transaction transaction(*lease);
    // This form works on the caller's connection with the caller's timestamp, which lets a larger
    // operation include a stock change in its own transaction.
    data::apply_quantity_change(*lease, {id, -1, "Used for crop cycle: North", {}, {}},
                                data::DatabaseService::now_iso());
    // Reading through the same lease sees the uncommitted 1 - 1 = 0. Without this check, the equal
    // snapshots below could also mean that the change was never made.
    EXPECT_EQ(lease->select("SELECT quantity FROM inventory WHERE id = $1", json::array({id}))
                  .at(0)["quantity"]
                  .get<double>(),
              0.0);
  }
  EXPECT_EQ(db.snapshot(), before);
}

TEST(Inventory, LossIsOneTransaction) {
  Db db;
  struct Case {
    const char* loss_type;
    double quantity;
    double lost;
    const char* status;
    const char* movement_type;
    const char* reason;
  };
  // The status becomes "expired" only when an expired loss takes the whole stock: losing 3 of 3
  // does, losing 1 of 3 leaves the item in stock. Damage that takes everything gives
  // "out_of_stock". The loss type also picks the movement type and the label put before the
  // reason.
  const Case cases[] = {
      {"expired", 3, 3, "expired", "expired", "Expired/Past Due: past date"},
      {"damage", 3, 3, "out_of_stock", "waste", "Physical Damage: past date"},
      {"expired", 3, 1, "in_stock", "expired", "Expired/Past Due: past date"},
      {"theft", 3, 0.5, "in_stock", "adjustment", "Theft/Missing: past date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.loss_type) + " " + std::to_string(c.lost));
    const std::string id = db.add_item({{"quantity", c.quantity}, {"unit_cost", 2}});
    const ordered_json stored =
        data::record_inventory_loss(db.service, id, c.lost, c.loss_type, "past date");
    // The call returns the row as it stands after its last write, so the status it reports is the
    // stored one.
    EXPECT_EQ(stored, db.item(id));
    EXPECT_EQ(stored["status"], c.status);
    EXPECT_EQ(stored["quantity"].get<double>(), c.quantity - c.lost);
    EXPECT_EQ(stored["total_value"].get<double>(), (c.quantity - c.lost) * 2);
    const ordered_json movements = db.movements(id);
    // An expired loss also sets the status, but that must not add a second movement.
    ASSERT_EQ(movements.size(), 1u);
    EXPECT_EQ(movements[0]["movement_type"], c.movement_type);
    EXPECT_EQ(movements[0]["quantity_change"].get<double>(), -c.lost);
    EXPECT_EQ(movements[0]["reason"], c.reason);
  }

  const std::string id = db.add_item({{"quantity", 2.5}, {"unit", "bags"}});
  const json before = db.snapshot();
  struct Refusal {
    double lost;
    const char* loss_type;
    const char* reason;
    const char* item;
    const char* error;
  };
  // An empty item means the existing one. The first message also fixes how numbers are written: 3
  // and 2.5, without trailing zeros. A reason of only spaces and a tab counts as missing.
  const Refusal refusals[] = {
      {3, "damage", "wet", "", "Cannot record loss of 3 bags. Only 2.5 bags available."},
      {0, "damage", "wet", "", "Please enter a valid quantity lost"},
      {-1, "damage", "wet", "", "Please enter a valid quantity lost"},
      {1, "damage", "  \t", "", "Please provide a reason for the loss"},
      {1, "flood", "wet", "", "invalid loss type: flood"},
      {1, "damage", "wet", "nope", "Inventory item not found"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.error);
    const std::string target = *r.item ? r.item : id;
    EXPECT_EQ(error_of([&] {
                data::record_inventory_loss(db.service, target, r.lost, r.loss_type, r.reason);
              }),
              r.error);
    EXPECT_EQ(db.snapshot(), before);
  }

  // When the status write fails, the quantity and movement written before it are undone too.
  db.execute(
      "CREATE TRIGGER refuse_expired BEFORE UPDATE OF status ON inventory "
      "WHEN NEW.status = 'expired' BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  // Losing all 2.5 as expired is what sets the status the trigger refuses; a partial loss would
  // not reach it.
  EXPECT_NE(error_of([&] {
              data::record_inventory_loss(db.service, id, 2.5, "expired", "old");
            }).find("disk trouble"),
            std::string::npos);
  EXPECT_EQ(db.snapshot(), before);
}

TEST(Inventory, ReceivingIsOneTransaction) {
  Db db;
  const std::string id = db.add_item({{"quantity", 2}, {"unit_cost", 3}, {"supplier", "Agro Ltd"}});
  // Stock goes from 2 to 10 and the cost from 3 to 4. The supplier is trimmed, and the empty
  // reason is recorded as "Restock".
  data::receive_inventory_stock(db.service, id, 8, 4, "  Seed Co ", "");
  ordered_json row = db.item(id);
  EXPECT_EQ(row["quantity"].get<double>(), 10.0);
  // The new cost applies to the whole stock, not just the 8 received: 10 * 4 = 40. Keeping the old
  // cost for the first 2 would give 38.
  EXPECT_EQ(row["total_value"].get<double>(), 40.0);  // at the new cost
  EXPECT_EQ(row["supplier"], "Seed Co");
  const ordered_json movement = db.movements(id).back();
  EXPECT_EQ(movement["movement_type"], "in");
  EXPECT_EQ(movement["quantity_change"].get<double>(), 8.0);
  EXPECT_EQ(movement["reason"], "Received: Restock");

  // Without cost or supplier only the quantity moves.
  data::receive_inventory_stock(db.service, id, 1, std::nullopt, std::nullopt, "Gift");
  row = db.item(id);
  // A missing cost or supplier means "leave as it is", so the 4 and "Seed Co" from the first
  // delivery stay.
  EXPECT_EQ(row["unit_cost"].get<double>(), 4.0);
  EXPECT_EQ(row["supplier"], "Seed Co");
  EXPECT_EQ(db.movements(id).back()["reason"], "Received: Gift");

  const json before = db.snapshot();
  struct Refusal {
    std::string item;
    double quantity;
    std::optional<double> cost;
    const char* error;
  };
  // Zero is refused as a quantity. The last case is valid apart from its id, so the missing item
  // is what it tests.
  const Refusal refusals[] = {
      {id, 0, 1, "Quantity received must be greater than 0"},
      {id, 1, -1, "Unit cost cannot be negative"},
      {"nope", 1, 1, "Inventory item not found"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.error);
    EXPECT_EQ(error_of([&] {
                data::receive_inventory_stock(db.service, r.item, r.quantity, r.cost, "X", "r");
              }),
              r.error);
    // Each refused call also carries the supplier "X", so the equal snapshot shows that it was not
    // written either.
    EXPECT_EQ(db.snapshot(), before);
  }
  // A failing movement insert takes the new cost and supplier back with it.
  db.execute(
      "CREATE TRIGGER refuse_movement BEFORE INSERT ON inventory_movements "
      "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  // The new cost 9 and supplier "Other" differ from the stored ones, so a part left behind would
  // show in the snapshot.
  EXPECT_NE(error_of([&] {
              data::receive_inventory_stock(db.service, id, 1, 9, "Other", "r");
            }).find("disk trouble"),
            std::string::npos);
  EXPECT_EQ(db.snapshot(), before);
}

// Counts the statements that write; reads (the check that the item exists) are left out.
int count_statements(unsigned, void* count, void* statement, void*) {
  // For SQLITE_TRACE_STMT the third argument is the prepared statement, and SQLite itself says
  // whether that statement can change the database.
  if (!sqlite3_stmt_readonly(static_cast<sqlite3_stmt*>(statement))) ++*static_cast<int*>(count);
  return 0;
}

TEST(Inventory, PartialUpdateStoresValuesAsGiven) {
  Db db;
  const std::string id = db.add_item({{"quantity", 5}, {"supplier", "Agro Ltd"}, {"unit_cost", 1}});
  // Lets the clock move on, so that updated_at can be seen to differ from created_at.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The change rule would call a quantity of 0 out of stock. Setting it together with "in_stock"
  // shows that this path stores both as they are.
  data::update_inventory_item(db.service, id,
                              {{"quantity", 0}, {"status", "in_stock"}, {"supplier", nullptr}});
  ordered_json row = db.item(id);
  EXPECT_EQ(row["quantity"].get<double>(), 0.0);
  EXPECT_EQ(row["status"], "in_stock");  // nothing derived here
  // Still 5 * 1 from creation: this path does not work the value out again, so a caller that
  // changes quantity or cost here must also send total_value.
  EXPECT_EQ(row["total_value"].get<double>(), 5.0);
  EXPECT_TRUE(row["supplier"].is_null());  // an explicit null clears
  EXPECT_NE(row["updated_at"], row["created_at"]);
  // Setting the quantity this way leaves no trail; only the calls that change stock by an amount
  // record movements.
  EXPECT_EQ(db.movements(id), ordered_json::array());

  // Field names reach the SQL text, so anything but an inventory column is refused untouched.
  const json before = db.snapshot();
  for (const char* field : {"colour", "quantity = 0 --", "status; DROP TABLE inventory", ""}) {
    SCOPED_TRACE(field);
    // Each bad name travels with a valid "notes" change. The snapshot below shows that the good
    // field is not written when its neighbour is refused.
    EXPECT_THROW(data::update_inventory_item(db.service, id, {{"notes", "x"}, {field, 1}}),
                 std::invalid_argument);
  }
  // The column is allowed here but the value is not: an array has no single SQL value to store.
  EXPECT_THROW(data::update_inventory_item(db.service, id, {{"notes", json::array()}}),
               std::invalid_argument);
  EXPECT_EQ(db.snapshot(), before);

  // With only id and created_at there is nothing to write: no statement writes.
  int statements = 0;
  {
    auto lease = db.service.getDatabase();
    sqlite3_trace_v2(lease->handle(), SQLITE_TRACE_STMT, count_statements, &statements);
  }
  // Both fields are dropped without an error, so a caller may send back a whole row without
  // changing its identity or its creation time.
  data::update_inventory_item(db.service, id, {{"id", "forged"}, {"created_at", "1999"}});
  data::update_inventory_item(db.service, id, json::object());
  {
    auto lease = db.service.getDatabase();
    // An empty mask and a null callback switch tracing off while the counter it points to still
    // exists.
    sqlite3_trace_v2(lease->handle(), 0, nullptr, nullptr);
  }
  EXPECT_EQ(statements, 0);
  EXPECT_EQ(db.snapshot(), before);
}

TEST(Inventory, DeleteTakesMovementsAndEmptiesSaleLinks) {
  Db db;
  const std::string gone = db.add_item({{"quantity", 5}});
  const std::string kept = db.add_item({{"quantity", 5}});
  // Both items get a movement, so the checks can tell removing one item's trail from emptying the
  // table.
  db.change(gone, -1);
  db.change(kept, -1);
  db.execute(
      "INSERT INTO sales (id, crop_cycle_id, farm_id, inventory_id, quantity, unit, unit_price, "
      "total_value, quality_grade, packaging_type, sale_date, customer_name, payment_terms) "
      "VALUES ('s', 'c', 'f', $1, 1, 'kg', 2, 2, 'standard', 'bulk', '2024-05-01', 'Ama', "
      "'immediate')",
      json::array({gone}));

  data::delete_inventory_item(db.service, gone);
  // Deleting an unknown id is reported as an error and does not pass silently.
  EXPECT_EQ(error_of([&] { data::delete_inventory_item(db.service, "no-such-item"); }),
            "Inventory item not found");
  EXPECT_TRUE(data::get_inventory_item(db.service, gone).is_null());
  EXPECT_EQ(db.movements(gone), ordered_json::array());
  EXPECT_EQ(db.movements(kept).size(), 1u);
  const ordered_json sale = db.select("SELECT inventory_id FROM sales WHERE id = 's'").at(0);
  // The sale outlives the item it came from: at(0) above needs the row to be there, and only its
  // link is emptied.
  EXPECT_TRUE(sale["inventory_id"].is_null());
}

TEST(Inventory, ListsAndTheirOrder) {
  Db db;
  // Creates an item under the given name and waits, because the farm list is ordered by creation
  // time and equal times would leave the order open.
  auto add = [&](const char* name, json fields) {
    fields["product_name"] = name;
    const std::string id = db.add_item(fields);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // distinct created_at
    return id;
  };
  const std::string b =
      add("beans", {{"quantity", 1}, {"min_stock_level", 2}, {"category", "seeds"}});
  const std::string a =
      add("Apples", {{"quantity", 1}, {"min_stock_level", 2}, {"category", "Seeds"}});
  const std::string z = add("Zinc", {{"quantity", 9}, {"product_type", "raw_material"}});
  const std::string y = add("Yarn", {{"quantity", 3}, {"category", "seeds"}});
  // 3 - 3 = 0 makes Yarn the one item that is out of stock, so the low-stock list has both kinds
  // to order.
  db.change(y, -3);  // out of stock

  auto names = [](const ordered_json& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row["product_name"]);
    return out;
  };
  using Names = std::vector<std::string>;
  // The newest item comes first, the reverse of the order in which they were added.
  EXPECT_EQ(names(data::get_inventory_by_farm(db.service, "f")),
            (Names{"Yarn", "Zinc", "Apples", "beans"}));
  // Low before out; names in byte order, so upper case first.
  EXPECT_EQ(names(data::get_low_stock_items(db.service, "f")), (Names{"Apples", "beans", "Yarn"}));
  // The category must match exactly, case included: Apples is filed under "Seeds" and is left out.
  EXPECT_EQ(names(data::get_inventory_by_category(db.service, "f", "seeds")),
            (Names{"Yarn", "beans"}));
  // Zinc is a raw material and drops out. The others come in byte order, where "Y" sorts before
  // "b".
  EXPECT_EQ(names(data::get_inventory_by_type(db.service, "f", "supplies")),
            (Names{"Apples", "Yarn", "beans"}));
  // A farm with no items gives an empty array, not null or an error.
  EXPECT_EQ(data::get_inventory_by_farm(db.service, "other"), ordered_json::array());
  (void)a, (void)b, (void)z;
}

TEST(Inventory, CallChannel) {
  Db db;
  ipc::Dispatcher dispatcher;
  data::register_inventory_api(dispatcher, db.service);
  // Adds the channel's prefix, so each call below takes the same route by name as a request from
  // the application.
  auto call = [&](const char* op, json args) {
    return dispatcher.dispatch(std::string("plugin:data|") + op, args);
  };

  ipc::Reply created = call("createInventoryItem", {{"farmId", "f"},
                                                    {"item",
                                                     {{"product_name", "Urea"},
                                                      {"product_type", "raw_material"},
                                                      {"quantity", 10},
                                                      {"unit", "bags"},
                                                      {"unit_cost", 30}}}});
  ASSERT_TRUE(created.ok) << created.error;
  const std::string id = created.value["id"];

  // A null recordedBy is accepted like a missing one. The change takes the stock from 10 to 8 and
  // answers with null.
  ipc::Reply changed = call(
      "updateInventoryQuantity",
      {{"itemId", id}, {"quantityChange", -2}, {"reason", "Sale to Ama"}, {"recordedBy", nullptr}});
  ASSERT_TRUE(changed.ok) << changed.error;
  EXPECT_TRUE(changed.value.is_null());

  // The 8 lost are all that is left after the sale, so the status becomes "expired".
  ipc::Reply loss =
      call("recordInventoryLoss",
           {{"itemId", id}, {"quantityLost", 8}, {"lossType", "expired"}, {"reason", "Past date"}});
  ASSERT_TRUE(loss.ok) << loss.error;
  EXPECT_EQ(loss.value["status"], "expired");
  // One movement for the sale and one for the loss; creating the item added none.
  EXPECT_EQ(call("getInventoryMovements", {{"itemId", id}}).value.size(), 2u);
  EXPECT_EQ(call("getInventoryItem", {{"itemId", "nope"}}).value, nullptr);

  // The stock is 0 by now, so taking one more is refused. The dispatcher turns the exception into
  // a reply that carries its message.
  ipc::Reply refused = call("updateInventoryQuantity",
                            {{"itemId", id}, {"quantityChange", -1}, {"reason", "Sale to Kofi"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "Inventory quantity cannot be negative");
  // A quantity sent as text is refused, not converted.
  EXPECT_FALSE(
      call("updateInventoryQuantity", {{"itemId", id}, {"quantityChange", "2"}, {"reason", "x"}})
          .ok);
  EXPECT_FALSE(call("updateInventoryItem", {{"itemId", id}, {"changes", {{"owner", "x"}}}}).ok);
  ASSERT_TRUE(call("deleteInventoryItem", {{"itemId", id}}).ok);
  // The deleted item was the farm's only one, so its list is empty again.
  EXPECT_EQ(call("getInventoryByFarm", {{"farmId", "f"}}).value, ordered_json::array());
}

}  // namespace
