// Sales on a real database: the money arithmetic and its order, recording a sale together with
// its stock deduction (and nothing at all when that fails), sales of stock without a crop cycle,
// the independent statuses and the farm's list with product names.
#include <gtest/gtest.h>

#include <string>

#include "core/dispatcher.h"
#include "data/data_api.h"
#include "data/sales/sales.h"
#include "data/stock/inventory.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

using testing_support::error_of;

// Farm 'f' with crop cycle 'c'.
struct Db : testing_support::DataDb {
  Db() {
    auto lease = service.getDatabase();
    testing_support::seed_crop_cycle(*lease);
  }

  // Adds an item to farm 'f' and returns its id. Keys in fields replace the defaults, so a test
  // states just what matters to it.
  std::string add_item(double quantity, json fields = json::object()) {
    json item = {{"product_name", "Yam tubers"},
                 {"product_type", "finished_goods"},
                 {"unit", "kg"},
                 {"quantity", quantity},
                 {"unit_cost", 4}};
    item.update(fields);
    return data::create_inventory_item(service, "f",
                                       data::new_inventory_item_from_json(item))["id"];
  }
  // A valid sale of 10 kg at 25, a subtotal of 250. It names no inventory item, which create()
  // accepts and record() refuses, so tests of record() add an inventory_id.
  static json sale(json fields = json::object()) {
    json record = {{"crop_cycle_id", "c"},
                   {"quantity", 10},
                   {"unit", "kg"},
                   {"unit_price", 25},
                   {"quality_grade", "standard"},
                   {"packaging_type", "bulk"},
                   {"sale_date", "2026-03-01"},
                   {"customer_name", "Ama Mensah"},
                   {"payment_terms", "immediate"}};
    record.update(fields);
    return record;
  }
  // Stores a sale through the path that does not require an inventory item.
  ordered_json create(json fields = json::object()) {
    return data::create_sale_record(service, "f", data::new_sale_from_json(sale(fields)));
  }
  // Goes through record_sale, which checks the input, stores the sale and takes the quantity out
  // of stock.
  ordered_json record(json fields) {
    return data::record_sale(service, "f", data::new_sale_from_json(sale(fields)));
  }
  // The three tables a recorded sale touches, in id order, so two snapshots are equal exactly when
  // no row was added, removed or changed.
  json snapshot() {
    return json::array({select("SELECT * FROM sales ORDER BY id"),
                        select("SELECT * FROM inventory ORDER BY id"),
                        select("SELECT * FROM inventory_movements ORDER BY id")});
  }
};

TEST(Sales, MoneyIsComputedInOrderWithoutRounding) {
  struct Case {
    const char* name;
    json fields;
    // Expected results, compared as exact doubles with no tolerance.
    double subtotal, discount, tax, commission, final_amount, net;
  };
  // The first case shows the order: 10 x 25 = 250, less 10% is 225, 15% tax on 225 is 33.75, and
  // the final amount is 258.75. Commission is 5% of the undiscounted 250, so 12.5, and net is
  // 258.75 - 12.5 = 246.25. With a full discount the tax falls to 0 but the commission stays,
  // which makes net negative.
  const Case cases[] = {
      {"all three percentages",
       {{"discount_percentage", 10}, {"tax_percentage", 15}, {"commission_percentage", 5}},
       250,
       25,
       33.75,
       12.5,
       258.75,
       246.25},
      {"no percentages", json::object(), 250, 0, 0, 0, 250, 250},
      {"full discount still pays commission",
       {{"discount_percentage", 100}, {"tax_percentage", 15}, {"commission_percentage", 5}},
       250,
       250,
       0,
       12.5,
       0,
       -12.5},
      {"unrounded", {{"quantity", 3}, {"unit_price", 0.1}}, 3 * 0.1, 0, 0, 0, 3 * 0.1, 3 * 0.1},
  };
  Db db;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ordered_json row = db.create(c.fields);
    EXPECT_EQ(row["total_value"].get<double>(), c.subtotal);
    EXPECT_EQ(row["discount_amount"].get<double>(), c.discount);
    EXPECT_EQ(row["tax_amount"].get<double>(), c.tax);
    EXPECT_EQ(row["commission_amount"].get<double>(), c.commission);
    EXPECT_EQ(row["final_amount"].get<double>(), c.final_amount);
    EXPECT_EQ(row["net_amount"].get<double>(), c.net);
  }
  // The double product of 3 and 0.1 lies just above 0.3. Rounding to cents anywhere on the way to
  // the database and back would give 0.3 and fail here.
  EXPECT_EQ(db.create({{"quantity", 3}, {"unit_price", 0.1}})["total_value"].get<double>(),
            0.30000000000000004);
}

TEST(Sales, CreateStoresPendingStatusesAndDefaults) {
  Db db;
  // Both optional texts are sent empty to show that they are stored as null, like fields that were
  // not sent.
  const ordered_json row = db.create({{"customer_contact", ""}, {"notes", ""}});
  EXPECT_EQ(row["farm_id"], "f");
  EXPECT_EQ(row["currency"], "USD");
  for (const char* status : {"status", "payment_status", "delivery_status"}) {
    EXPECT_EQ(row[status], "pending") << status;
  }
  // customer_contact and notes were sent as empty strings; the other three were left out.
  for (const char* empty :
       {"inventory_id", "customer_contact", "notes", "payment_method", "delivery_date"}) {
    EXPECT_TRUE(row[empty].is_null()) << empty;
  }
  // This is the first sale in a new database, so its number ends in 0001.
  EXPECT_EQ(row["invoice_number"], "INV-2026-0001");
  EXPECT_EQ(row["sale_unit_type"], "original");
  EXPECT_EQ(row["fractional_allowed"], 1);
  EXPECT_EQ(row["created_at"], row["updated_at"]);

  // A crop cycle that is not the farm's is refused before anything is written.
  EXPECT_EQ(error_of([&] {
              db.create({{"crop_cycle_id", "no-such-cycle"}});
            }),
            "Crop cycle not found");
  // A null customer passes the JSON parsing and is stopped by the table's NOT NULL constraint. The
  // database words that message, so the test looks for a part of it.
  EXPECT_NE(error_of([&] {
              db.create({{"customer_name", nullptr}});
            }).find("NOT NULL"),
            std::string::npos);
  // Numbers sent as text are refused, not converted, even when the text would parse.
  EXPECT_EQ(error_of([&] {
              db.create({{"quantity", "10"}});
            }),
            "invalid value for quantity: expected a number");
  // A key the sale does not know is an error rather than being ignored, so a misspelt field cannot
  // vanish silently.
  EXPECT_EQ(error_of([&] { db.create({{"owner", "x"}}); }), "unknown field \"owner\" for sale");
}

TEST(Sales, StockWithoutCropCycleIsSoldWithNoCycle) {
  Db db;
  // These words stand where a cycle id would be and are stored as null; other ids that match no
  // cycle of the farm are refused with "Crop cycle not found".
  for (const char* word : {"livestock", "general", ""}) {
    EXPECT_TRUE(db.create({{"crop_cycle_id", word}})["crop_cycle_id"].is_null()) << word;
  }
  EXPECT_TRUE(db.create({{"crop_cycle_id", nullptr}})["crop_cycle_id"].is_null());
  // The same rule must hold when the sale also deducts stock: 2 of the 5 in stock are sold under
  // "general".
  const std::string item = db.add_item(5);
  EXPECT_TRUE(db.record({{"inventory_id", item},
                         {"crop_cycle_id", "general"},
                         {"quantity", 2}})["crop_cycle_id"]
                  .is_null());
}

TEST(Sales, RecordSaleDeductsStockInTheSameTransaction) {
  Db db;
  // Selling exactly what is in stock is the limit case: 10 - 10 leaves 0, which is allowed and
  // turns the status to out_of_stock.
  const std::string item = db.add_item(10);
  const ordered_json sale =
      db.record({{"inventory_id", item}, {"quantity", 10}, {"customer_name", "  Kofi Boateng "}});
  // The stored customer name is trimmed.
  EXPECT_EQ(sale["customer_name"], "Kofi Boateng");
  EXPECT_EQ(sale["final_amount"].get<double>(), 250);
  const ordered_json stock =
      db.select("SELECT * FROM inventory WHERE id = $1", json::array({item})).at(0);
  EXPECT_EQ(stock["quantity"].get<double>(), 0);
  EXPECT_EQ(stock["status"], "out_of_stock");
  const ordered_json moves =
      db.select("SELECT * FROM inventory_movements WHERE inventory_id = $1", json::array({item}));
  // One sale writes one movement, with a negative change for stock going out.
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0]["movement_type"], "out");
  EXPECT_EQ(moves[0]["quantity_change"].get<double>(), -10);
  // The reason keeps the name as it was sent, untrimmed: "Sale to " followed by two leading spaces
  // gives the three spaces seen here.
  EXPECT_EQ(moves[0]["reason"], "Sale to   Kofi Boateng ");
  // The sale and its movement share one timestamp, so they can be matched by time.
  EXPECT_EQ(moves[0]["created_at"], sale["created_at"]);
}

TEST(Sales, RefusedRecordSaleWritesNothing) {
  Db db;
  const std::string item = db.add_item(4, {{"unit", "bags"}});
  // Leaves 4 - 1.5 = 2.5 bags, the figure the stock error below must show, and gives the snapshot
  // a sale and a movement to compare.
  db.record({{"inventory_id", item}, {"quantity", 1.5}});
  const json before = db.snapshot();
  struct Case {
    json fields;
    const char* error;
  };
  // Each set of fields is laid over the default sale and breaks one rule. The stock message uses
  // the item's own unit, bags, although the sale says kg.
  const Case cases[] = {
      {{{"quantity", 3}}, "Please select a product"},
      {{{"inventory_id", item}, {"quantity", 0}}, "Please enter a valid quantity greater than 0"},
      {{{"inventory_id", item}, {"quantity", 3}}, "Insufficient stock. Only 2.5 bags available."},
      {{{"inventory_id", "gone"}, {"quantity", 1}}, "Inventory item not found"},
      {{{"inventory_id", item}, {"quantity", 1}, {"unit_price", -1}},
       "Please enter a valid unit price"},
      {{{"inventory_id", item}, {"quantity", 1}, {"customer_name", "  "}},
       "Please enter customer name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] { db.record(c.fields); }), c.error) << c.fields.dump();
  }
  // An unknown crop cycle is refused before anything is written.
  EXPECT_EQ(error_of([&] {
              db.record({{"inventory_id", item}, {"quantity", 1}, {"crop_cycle_id", "nope"}});
            }),
            "Crop cycle not found");
  // A failure in the stock movement, written after the sale and the new quantity, rolls both back.
  db.execute(
      "CREATE TRIGGER refuse_movement BEFORE INSERT ON inventory_movements "
      "BEGIN SELECT RAISE(ABORT, 'movement refused'); END");
  // This sale is valid, with 1 of 2.5 bags, so it passes the checks and fails at the trigger.
  EXPECT_NE(error_of([&] {
              db.record({{"inventory_id", item}, {"quantity", 1}});
            }).find("movement refused"),
            std::string::npos);
  db.execute("DROP TRIGGER refuse_movement");
  // One comparison covers the refusals above together: a row left behind by any of them would show
  // up.
  EXPECT_EQ(db.snapshot(), before);
}

TEST(Sales, StatusesChangeIndependentlyAndListNewestFirstWithProductNames) {
  Db db;
  const std::string kept = db.add_item(5, {{"product_name", "Cassava"}});
  const std::string gone = db.add_item(5, {{"product_name", "Plantain"}});
  const std::string first = db.record({{"inventory_id", kept}, {"quantity", 1}})["id"];
  // Moves the first sale far into the past, so that it is certainly last in the newest-first list
  // however quickly the test runs.
  db.execute("UPDATE sales SET created_at = '2020-01-01T00:00:00.000Z' WHERE id = $1",
             json::array({first}));
  const std::string second = db.record({{"inventory_id", gone}, {"quantity", 1}})["id"];
  const std::string third = db.create()["id"];
  // Deleted after the sale was made, to show that the sale outlives its item.
  data::delete_inventory_item(db.service, gone);

  // Each update touches a different sale and a different status column, so a change that spilled
  // into another column would show in the checks below.
  data::update_sale_payment_status(db.service, first, "paid");
  data::update_sale_delivery_status(db.service, second, "in_transit");
  data::update_sale_status(db.service, third, "completed");
  // The refused value must leave the earlier "paid" in place, which is checked further down.
  EXPECT_EQ(error_of([&] { data::update_sale_payment_status(db.service, first, "settled"); }),
            "invalid value for payment_status: expected one of pending, partial, paid, overdue");

  const ordered_json sales = data::get_sales_by_farm(db.service, "f");
  ASSERT_EQ(sales.size(), 3u);
  // Index 2 is reliable because of the changed date.
  EXPECT_EQ(sales[2]["id"], first);
  EXPECT_EQ(sales[2]["product_name"], "Cassava");
  EXPECT_EQ(sales[2]["payment_status"], "paid");
  EXPECT_EQ(sales[2]["delivery_status"], "pending");
  EXPECT_EQ(sales[2]["status"], "pending");
  EXPECT_EQ(sales[2]["final_amount"].get<double>(), 25);
  // The other two sales may be created within the same instant, so they are found by id and not by
  // position.
  for (const auto& sale : sales) {
    if (sale["id"] == second) {
      // Deleting the item cleared the sale's link, and the product name went with it, but the sale
      // is still listed.
      EXPECT_TRUE(sale["inventory_id"].is_null());
      EXPECT_TRUE(sale["product_name"].is_null());
      EXPECT_EQ(sale["delivery_status"], "in_transit");
    }
    if (sale["id"] == third) {
      EXPECT_EQ(sale["status"], "completed");
    }
  }
  // A farm id that does not exist gives an empty list, not an error.
  EXPECT_TRUE(data::get_sales_by_farm(db.service, "elsewhere").empty());
}

TEST(Sales, CallChannel) {
  Db db;
  // Declared after db, so it is destroyed first, while the service its handlers use still exists.
  ipc::Dispatcher dispatcher;
  data::register_sales_api(dispatcher, db.service);
  auto call = [&](const char* op, json args) {
    return dispatcher.dispatch(std::string("plugin:data|") + op, args);
  };
  const std::string item = db.add_item(3);

  ipc::Reply recorded =
      call("recordSale", {{"farmId", "f"}, {"sale", Db::sale({{"inventory_id", item}})}});
  EXPECT_FALSE(recorded.ok);
  EXPECT_EQ(recorded.error, "Insufficient stock. Only 3 kg available.");
  recorded = call("recordSale",
                  {{"farmId", "f"}, {"sale", Db::sale({{"inventory_id", item}, {"quantity", 3}})}});
  ASSERT_TRUE(recorded.ok) << recorded.error;
  const std::string id = recorded.value["id"];

  ipc::Reply created = call("createSaleRecord", {{"farmId", "f"}, {"sale", Db::sale()}});
  ASSERT_TRUE(created.ok) << created.error;
  // The sale argument has to be an object; a plain string is refused.
  EXPECT_FALSE(call("createSaleRecord", {{"farmId", "f"}, {"sale", "x"}}).ok);

  // Each operation takes the new value under its own argument name, and a successful change
  // replies with null.
  for (auto [op, key, value] :
       {std::tuple{"updateSaleStatus", "status", "confirmed"},
        std::tuple{"updateSalePaymentStatus", "paymentStatus", "partial"},
        std::tuple{"updateSaleDeliveryStatus", "deliveryStatus", "delivered"}}) {
    ipc::Reply changed = call(op, {{"saleId", id}, {key, value}});
    ASSERT_TRUE(changed.ok) << op << ": " << changed.error;
    EXPECT_TRUE(changed.value.is_null());
  }
  ipc::Reply listed = call("getSalesByFarm", {{"farmId", "f"}});
  ASSERT_TRUE(listed.ok);
  ASSERT_EQ(listed.value.size(), 2u);
  // The two sales can carry the same created_at, so the one that was updated is picked by id.
  const auto& stored = listed.value[0]["id"] == id ? listed.value[0] : listed.value[1];
  EXPECT_EQ(stored["status"], "confirmed");
  EXPECT_EQ(stored["payment_status"], "partial");
  EXPECT_EQ(stored["delivery_status"], "delivered");
  EXPECT_EQ(stored["product_name"], "Yam tubers");
}

}  // namespace
