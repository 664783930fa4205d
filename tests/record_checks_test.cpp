// Writes checked on the host, through the operations as the page calls them: an update refuses
// what its create refuses, a record that is gone is "not found", references stay inside the farm,
// a crop cycle's delete keeps its sales and stock, and stored data nested too deeply is refused
// on read without taking the process down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "data/checks.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Sends operations to the dispatcher by name and checks the exact words of each refusal, then
// reads the tables to see that a refused call stored nothing. The fixture owns two farms of the
// same user, so that references from one to the other can be tried, and has helpers that create a
// stock item or a crop cycle on either. refusal() is the common path for calls that must fail,
// while call() builds the records they need. The later tests follow a cycle's delete through its
// sales and stock, and feed in stored data nested too deeply to be parsed.
struct Farms : testing_support::DataApiDb {
  Farms() {
    farm = create_farm("Hill");
    other = create_farm("Vale");
  }

  // Returns the new farm's id. Both farms belong to alice, so a refusal between them comes from
  // the farm boundary and not from a difference of user.
  std::string create_farm(const std::string& name) {
    return call("createFarm", {{"userId", "alice"}, {"name", name}})["id"];
  }

  // The operation's refusal; an answer that is not one fails the test.
  std::string refusal(const std::string& operation, const json& args) {
    // Goes straight to the dispatcher, because a refused reply is the expected result here and its
    // error text is needed.
    ipc::Reply reply = dispatcher.dispatch("plugin:data|" + operation, args);
    // EXPECT rather than ASSERT, since GoogleTest's fatal checks cannot be used in a function that
    // returns a value. After an unexpected success the caller's comparison of the text normally
    // fails as well.
    EXPECT_FALSE(reply.ok) << operation << " " << args.dump() << " was accepted";
    return reply.error;
  }

  // Returns the id only. The default of 10 is the figure that the sales and reference tests look
  // for again to show that no stock was taken.
  std::string item(const std::string& farm_id, double quantity = 10) {
    return call("createInventoryItem", {{"farmId", farm_id},
                                        {"item",
                                         {{"product_name", "Maize"},
                                          {"product_type", "finished_goods"},
                                          {"quantity", quantity},
                                          {"unit", "kg"}}}})["id"];
  }

  // Creates a crop type of its own first, because a cycle cannot start without one that exists.
  // Returns the whole cycle, as processHarvest and createCropRecord take the object and not just
  // its id.
  ordered_json cycle(const std::string& farm_id) {
    const ordered_json type =
        call("createCropType",
             {{"farmId", farm_id},
              {"form", {{"name", "Maize"}, {"yield_unit", "kg"}, {"area_unit", "acres"}}}});
    return call("startCropCycle",
                {{"cropType", type},
                 {"farmId", farm_id},
                 {"form", {{"cycle_name", "Maize 1"}, {"planting_date", "2026-01-10"}}}});
  }

  std::string farm, other;
};

// Every kind of record, edited through its update operation: each refusal is the create's, and
// nothing of a refused edit is stored.
TEST(RecordChecks, UpdatesRefuseWhatCreatesRefuse) {
  // One valid record of each kind is created first, so that a refused edit fails for the value
  // under test and not for a missing record.
  Farms db;
  const std::string worker = db.call("createWorker", {{"farmId", db.farm},
                                                      {"name", "Ama"},
                                                      {"role", "Field Worker"},
                                                      {"status", "active"},
                                                      {"joinDate", "2026-01-05"}})["id"];
  const std::string task =
      db.call("createTask", {{"farmId", db.farm}, {"task", {{"title", "Weed"}}}})["id"];
  const std::string equipment = db.call(
      "createEquipment",
      {{"farmId", db.farm}, {"equipment", {{"name", "Tractor"}, {"type", "Tractor"}}}})["id"];
  const std::string expense = db.call("createExpense", {{"farmId", db.farm},
                                                        {"expense",
                                                         {{"description", "Diesel"},
                                                          {"category", "Fuel"},
                                                          {"amount", 40},
                                                          {"date", "2026-02-01"}}}})["id"];
  const std::string animal =
      db.call("createLivestock", {{"farmId", db.farm}, {"animal", {{"type", "Goat"}}}})["id"];
  const std::string item = db.item(db.farm);

  // The changes hold a single field in each case, which ties the expected error to that field.
  struct Case {
    const char* operation;
    const char* id_arg;
    std::string id;
    json changes;
    const char* error;
  };
  // The dates look well formed but do not exist: February has no 30th, there is no month 13, 2025
  // is not a leap year and April ends on the 30th. Blank text counts as missing whether it is
  // empty, only spaces or null. The cases with the id "gone" carry changes that would otherwise be
  // acceptable, so it is the missing record that is reported.
  const Case cases[] = {
      // Wrong type in a number column.
      {"updateLivestock",
       "animalId",
       animal,
       {{"weight", "abc"}},
       "invalid value for weight: expected a number"},
      {"updateEquipment",
       "equipmentId",
       equipment,
       {{"current_value", "lots"}},
       "invalid value for current_value: expected a number"},
      {"updateExpense",
       "expenseId",
       expense,
       {{"amount", "lots"}},
       "invalid value for amount: expected a number"},
      {"updateTask",
       "taskId",
       task,
       {{"estimated_hours", true}},
       "invalid value for estimated_hours: expected a number"},
      // Negative amounts.
      {"updateLivestock",
       "animalId",
       animal,
       {{"weight", -3}},
       "invalid value for weight: expected a number of 0 or more"},
      {"updateEquipment",
       "equipmentId",
       equipment,
       {{"hours_used", -1}},
       "invalid value for hours_used: expected a number of 0 or more"},
      {"updateExpense",
       "expenseId",
       expense,
       {{"amount", -40}},
       "invalid value for amount: expected a number of 0 or more"},
      {"updateTask",
       "taskId",
       task,
       {{"estimated_hours", -2}},
       "invalid value for estimated_hours: expected a number of 0 or more"},
      {"updateInventoryItem",
       "itemId",
       item,
       {{"unit_cost", -0.5}},
       "invalid value for unit_cost: expected a number of 0 or more"},
      // Outside its set.
      {"updateWorker",
       "workerId",
       worker,
       {{"status", "retired"}},
       "invalid value for status: expected one of active, inactive"},
      {"updateTask",
       "taskId",
       task,
       {{"priority", "urgent"}},
       "invalid value for priority: expected one of low, medium, high"},
      {"updateEquipment",
       "equipmentId",
       equipment,
       {{"condition", "shiny"}},
       "invalid value for condition: expected one of excellent, good, fair, poor"},
      {"updateLivestock",
       "animalId",
       animal,
       {{"health_status", "fine"}},
       "invalid value for health_status: expected one of healthy, sick, injured, quarantine"},
      {"updateExpense",
       "expenseId",
       expense,
       {{"status", "maybe"}},
       "invalid value for status: expected one of paid, pending, overdue"},
      // Impossible dates.
      {"updateWorker",
       "workerId",
       worker,
       {{"join_date", "2026-02-30"}},
       "invalid value for join_date: expected a real calendar date (YYYY-MM-DD)"},
      {"updateTask",
       "taskId",
       task,
       {{"due_date", "2026-13-01"}},
       "invalid value for due_date: expected a real calendar date (YYYY-MM-DD)"},
      {"updateExpense",
       "expenseId",
       expense,
       {{"date", "yesterday"}},
       "invalid value for date: expected a real calendar date (YYYY-MM-DD)"},
      {"updateLivestock",
       "animalId",
       animal,
       {{"birth_date", "2025-02-29"}},
       "invalid value for birth_date: expected a real calendar date (YYYY-MM-DD)"},
      {"updateInventoryItem",
       "itemId",
       item,
       {{"expiry_date", "2026-04-31"}},
       "invalid value for expiry_date: expected a real calendar date (YYYY-MM-DD)"},
      // Blank names and titles.
      {"updateWorker", "workerId", worker, {{"name", "  "}}, "Name is required"},
      {"updateTask", "taskId", task, {{"title", nullptr}}, "Title is required"},
      {"updateEquipment", "equipmentId", equipment, {{"name", ""}}, "Name is required"},
      {"updateInventoryItem", "itemId", item, {{"product_name", " "}}, "Product name is required"},
      // Unknown columns.
      {"updateWorker",
       "workerId",
       worker,
       {{"salary", 10}},
       "unknown field \"salary\" for workers"},
      {"updateExpense",
       "expenseId",
       expense,
       {{"owner", "x"}},
       "unknown field \"owner\" for expenses"},
      // A record never moves to another farm.
      {"updateWorker",
       "workerId",
       worker,
       {{"farm_id", db.other}},
       "A record cannot move to another farm"},
      {"updateInventoryItem",
       "itemId",
       item,
       {{"farm_id", db.other}},
       "A record cannot move to another farm"},
      // Records that are not there.
      {"updateWorker", "workerId", "gone", {{"name", "Kofi"}}, "Worker not found"},
      {"updateTask", "taskId", "gone", {{"status", "completed"}}, "Task not found"},
      {"updateEquipment", "equipmentId", "gone", {{"name", "Plough"}}, "Equipment not found"},
      {"updateExpense", "expenseId", "gone", {{"amount", 1}}, "Expense not found"},
      {"updateLivestock", "animalId", "gone", {{"weight", 1}}, "Animal not found"},
      {"updateInventoryItem", "itemId", "gone", {{"notes", "x"}}, "Inventory item not found"},
      {"updateRepackagingRecord",
       "repackagingId",
       "gone",
       {{"labor_hours", 1}},
       "Repackaging record not found"},
  };
  // Reads whole rows of the six tables that hold the records made above, so that any column
  // changed by a refused edit shows up, not just the one named in the case.
  const auto snapshot = [&] {
    ordered_json rows;
    for (const char* table :
         {"workers", "tasks", "equipment", "expenses", "livestocks", "inventory"})
      rows[table] = db.select(std::string("SELECT * FROM ") + table);
    return rows;
  };
  // Must follow the creates and come before the first refused edit. One comparison after the loop
  // then covers all the cases together.
  const ordered_json before = snapshot();
  // The checks inside do not stop the test, so every case runs and the trace names the operation
  // and change that failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.changes.dump());
    EXPECT_EQ(db.refusal(c.operation, {{c.id_arg, c.id}, {"changes", c.changes}}), c.error);
  }
  EXPECT_EQ(snapshot(), before);

  // The creates refuse the same values with the same words.
  EXPECT_EQ(db.refusal("createLivestock",
                       {{"farmId", db.farm}, {"animal", {{"type", "Goat"}, {"weight", -3}}}}),
            "invalid value for weight: expected a number of 0 or more");
  // The title is valid, so the due date is the only ground for refusal. The text is the same as in
  // the updateTask case above.
  EXPECT_EQ(db.refusal("createTask", {{"farmId", db.farm},
                                      {"task", {{"title", "Weed"}, {"due_date", "2026-13-01"}}}}),
            "invalid value for due_date: expected a real calendar date (YYYY-MM-DD)");
  EXPECT_EQ(db.refusal("createWorker", {{"farmId", db.farm},
                                        {"name", "Kofi"},
                                        {"role", "Field Worker"},
                                        {"status", "retired"},
                                        {"joinDate", "2026-01-05"}}),
            "invalid value for status: expected one of active, inactive");

  // Deletes and status changes of records that are not there.
  const std::pair<const char*, json> gone[] = {
      {"deleteWorker", {{"workerId", "gone"}}},
      {"deleteTask", {{"taskId", "gone"}}},
      {"deleteEquipment", {{"equipmentId", "gone"}}},
      {"deleteExpense", {{"expenseId", "gone"}}},
      {"deleteLivestock", {{"animalId", "gone"}}},
      {"deleteInventoryItem", {{"itemId", "gone"}}},
      {"updateSalePaymentStatus", {{"saleId", "gone"}, {"paymentStatus", "paid"}}},
      {"updateSaleDeliveryStatus", {{"saleId", "gone"}, {"deliveryStatus", "delivered"}}},
      {"updateProcessingStatus", {{"processingId", "gone"}, {"status", "completed"}}},
      {"deleteCropCycle", {{"cycleId", "gone"}}},
  };
  // The status values passed here, such as "paid" and "delivered", are ordinary ones, so the id is
  // what fails.
  for (const auto& [operation, args] : gone) {
    SCOPED_TRACE(operation);
    // Compares only part of the text, because the wording differs with the kind of record.
    EXPECT_NE(db.refusal(operation, args).find("not found"), std::string::npos);
  }

  // The edit dialogs' own saves still pass.
  db.call("updateWorker",
          {{"workerId", worker}, {"changes", {{"name", "Ama K."}, {"join_date", "2024-02-29"}}}});
  // Number fields take numeric text, as a form sends it: "1.5" passes, while the boolean true was
  // refused for this same field above.
  db.call("updateTask", {{"taskId", task}, {"changes", {{"estimated_hours", "1.5"}}}});
  // An empty string in a number column and null in a date column are accepted, as the way to leave
  // an optional value blank. The same would be refused for a required name or title.
  db.call("updateLivestock",
          {{"animalId", animal}, {"changes", {{"weight", ""}, {"birth_date", nullptr}}}});
  // Sending the record's own farm_id is allowed; only a different farm is refused. A dialog can
  // therefore save back the whole record it loaded.
  db.call("updateInventoryItem", {{"itemId", item}, {"changes", {{"farm_id", db.farm}}}});
}

// Sales: amounts that make no sense, percentages outside 0-100 and a missing sale date.
TEST(RecordChecks, SalesRefuseNonsenseAmounts) {
  Farms db;
  // Holds 10 kg, more than the 2 kg asked for below, so no refusal here can be due to short stock.
  const std::string item = db.item(db.farm);
  // A complete sale that would be accepted as it stands. Each case changes one field of it, and
  // the last part of the test records it unchanged to prove that the base was valid.
  const json sale = {{"unit", "kg"},
                     {"inventory_id", item},
                     {"quantity", 2},
                     {"unit_price", 5},
                     {"customer_name", "Kojo"},
                     {"quality_grade", "standard"},
                     {"packaging_type", "bulk"},
                     {"sale_date", "2026-03-01"},
                     {"payment_terms", "immediate"}};
  // The percentages fall on both sides of the range: -5 below it, 150 far above it and 100.5 only
  // just above, which a check on whole numbers could let through. An empty or null sale date is
  // reported as missing, and an impossible one as invalid.
  const std::pair<json, const char*> cases[] = {
      {{{"discount_percentage", 150}},
       "invalid value for discount_percentage: expected a percentage from 0 to 100"},
      {{{"tax_percentage", -5}},
       "invalid value for tax_percentage: expected a percentage from 0 to 100"},
      {{{"commission_percentage", 100.5}},
       "invalid value for commission_percentage: expected a percentage from 0 to 100"},
      {{{"sale_date", ""}}, "Sale date is required"},
      {{{"sale_date", nullptr}}, "Sale date is required"},
      {{{"sale_date", "2026-02-30"}},
       "invalid value for sale_date: expected a real calendar date (YYYY-MM-DD)"},
  };
  // Both ways of storing a sale must give the same words for these fields, so the table runs once
  // for each.
  for (const char* operation : {"recordSale", "createSaleRecord"}) {
    for (const auto& [change, error] : cases) {
      SCOPED_TRACE(std::string(operation) + " " + change.dump());
      json given = sale;
      // Merges the change over the copy, replacing the field of the same name and keeping the
      // rest.
      given.update(change);
      EXPECT_EQ(db.refusal(operation, {{"farmId", db.farm}, {"sale", given}}), error);
    }
  }
  // Kept out of the table because the two operations word this refusal differently:
  // createSaleRecord names the column, while recordSale answers with a sentence meant for the
  // form.
  json negative = sale;
  negative["unit_price"] = -1;
  EXPECT_EQ(db.refusal("createSaleRecord", {{"farmId", db.farm}, {"sale", negative}}),
            "invalid value for unit_price: expected a number of 0 or more");
  EXPECT_EQ(db.refusal("recordSale", {{"farmId", db.farm}, {"sale", negative}}),
            "Please enter a valid unit price");
  // Starts again from the valid sale. With the price still at -1, the refusal could be about the
  // price and not the quantity.
  negative = sale;
  negative["quantity"] = -2;
  EXPECT_EQ(db.refusal("createSaleRecord", {{"farmId", db.farm}, {"sale", negative}}),
            "invalid value for quantity: expected a number of 0 or more");
  // Checked after all the refusals and before the one valid sale: no sale row was written, and the
  // stock still holds its 10.
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM sales")[0]["n"], 0);
  EXPECT_EQ(db.select("SELECT quantity FROM inventory")[0]["quantity"], 10);

  // The unchanged base goes through, and its id gives the status check below a real sale, so that
  // "gift" is refused as a value and not as a missing record.
  const std::string sold = db.call("recordSale", {{"farmId", db.farm}, {"sale", sale}})["id"];
  EXPECT_EQ(db.refusal("updateSalePaymentStatus", {{"saleId", sold}, {"paymentStatus", "gift"}}),
            "invalid value for payment_status: expected one of pending, partial, paid, overdue");
}

// Stock, batches and cycles of another farm are "not found" from this one.
TEST(RecordChecks, ReferencesStayInsideTheFarm) {
  Farms db;
  // Item, cycle and batch below all exist, but on the other farm. "Not found" therefore comes from
  // the farm check, and the answer does not reveal that the record is there.
  const std::string their_item = db.item(db.other);
  const ordered_json their_cycle = db.cycle(db.other);
  const std::string their_batch =
      db.call("createHarvestBatch",
              {{"cycleId", their_cycle["id"]},
               {"batchNumber", "B-1"},
               {"harvest", {{"quantity", 50}, {"unit", "kg"}, {"harvest_date", "2026-05-01"}}}});
  // Gives our farm a cycle of its own, which makes the expected number of cycles two at the end,
  // one for each farm.
  const ordered_json our_cycle = db.cycle(db.farm);
  const std::string our_item = db.item(db.farm);

  const json sale = {{"unit", "kg"},
                     {"inventory_id", their_item},
                     {"quantity", 1},
                     {"unit_price", 5},
                     {"customer_name", "Kojo"},
                     {"quality_grade", "standard"},
                     {"packaging_type", "bulk"},
                     {"sale_date", "2026-03-01"},
                     {"payment_terms", "immediate"}};
  EXPECT_EQ(db.refusal("recordSale", {{"farmId", db.farm}, {"sale", sale}}),
            "Inventory item not found");
  EXPECT_EQ(db.refusal("createSaleRecord", {{"farmId", db.farm}, {"sale", sale}}),
            "Inventory item not found");
  // Uses our own stock item this time, so the only foreign reference left is the cycle.
  json cycle_sale = sale;
  cycle_sale["inventory_id"] = our_item;
  cycle_sale["crop_cycle_id"] = their_cycle["id"];
  EXPECT_EQ(db.refusal("createSaleRecord", {{"farmId", db.farm}, {"sale", cycle_sale}}),
            "Crop cycle not found");
  // Passes the other farm's real cycle object with our farmId: a complete cycle in the arguments
  // is no proof that it belongs to the farm.
  EXPECT_EQ(
      db.refusal("processHarvest",
                 {{"farmId", db.farm},
                  {"cycle", their_cycle},
                  {"harvest", {{"quantity", 5}, {"unit", "kg"}, {"harvest_date", "2026-05-02"}}},
                  {"productName", "Maize"},
                  {"classification", "raw_harvest"}}),
      "Crop cycle not found");
  EXPECT_EQ(db.refusal("createInventoryItemWithRepackaging", {{"farmId", db.farm},
                                                              {"harvestBatchId", their_batch},
                                                              {"productName", "Maize"},
                                                              {"classification", "raw_harvest"}}),
            "Harvest batch not found");
  // Has two faults, a crop type that does not exist and a usage of the other farm's stock. The
  // type is the one reported, and the quantity check below shows that the usage took nothing.
  EXPECT_EQ(db.refusal("startCropCycle",
                       {{"cropType", {{"id", "none"}}},
                        {"farmId", db.farm},
                        {"form", {{"cycle_name", "Maize 2"}, {"planting_date", "2026-01-10"}}},
                        {"usages", {{{"itemId", their_item}, {"quantityUsed", 1}}}}}),
            "Crop type not found");
  // The item is ours and may be edited, but an edit must not link it to another farm's cycle, or
  // to its batch in the next check.
  EXPECT_EQ(db.refusal("updateInventoryItem",
                       {{"itemId", our_item}, {"changes", {{"crop_cycle_id", their_cycle["id"]}}}}),
            "Crop cycle not found");
  EXPECT_EQ(db.refusal("updateInventoryItem",
                       {{"itemId", our_item}, {"changes", {{"harvest_batch_id", their_batch}}}}),
            "Harvest batch not found");

  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM sales")[0]["n"], 0);
  // Still the 10 it was created with, after two refused sales and a refused usage that all named
  // this item.
  EXPECT_EQ(db.select("SELECT quantity FROM inventory WHERE id = $1",
                      json::array({their_item}))[0]["quantity"],
            10);
  // The one batch is the other farm's. The refused processHarvest added none to either farm.
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM harvest_batches")[0]["n"], 1);
  // The two cycles are those made in the setup, so the refused start left no cycle behind.
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM crop_cycles")[0]["n"], 2);
  (void)our_cycle;
}

// A deleted cycle takes its records and batches; its sales and stock stay with the links emptied,
// the "Sale to" movement stays with its stock, and the sale's trace says the cycle is gone.
TEST(RecordChecks, DeletingACropCycleKeepsSalesAndStock) {
  Farms db;
  const ordered_json cycle = db.cycle(db.farm);
  // Produces both the batch and the stock item in one step. The stock starts at 40 kg and is
  // linked to the cycle and to the batch, and the delete has to empty both links.
  const ordered_json harvested =
      db.call("processHarvest",
              {{"farmId", db.farm},
               {"cycle", cycle},
               {"harvest", {{"quantity", 40}, {"unit", "kg"}, {"harvest_date", "2026-05-02"}}},
               {"productName", "Maize"},
               {"classification", "raw_harvest"}});
  const std::string stock = harvested["inventoryItem"]["id"];
  db.call("createCropRecord", {{"cycle", cycle},
                               {"recordType", "notes"},
                               {"recordDate", "2026-04-01"},
                               {"data", json::object()},
                               {"notes", "Weeded"}});
  // Takes 5 of the 40 kg at 3 each, so 35 remain in stock and the sale comes to 15. Both figures
  // are checked again after the delete.
  const std::string sale = db.call("recordSale", {{"farmId", db.farm},
                                                  {"sale",
                                                   {{"inventory_id", stock},
                                                    {"crop_cycle_id", cycle["id"]},
                                                    {"quantity", 5},
                                                    {"unit", "kg"},
                                                    {"unit_price", 3},
                                                    {"customer_name", "Kojo"},
                                                    {"quality_grade", "standard"},
                                                    {"packaging_type", "bulk"},
                                                    {"sale_date", "2026-05-03"},
                                                    {"payment_terms", "immediate"}}}})["id"];

  // The counts match the setup: the one "notes" record, the one batch from the harvest, one sale
  // and one stock item. ordered_json compares its keys in order, so the order in the answer has to
  // match as well.
  EXPECT_EQ(db.call("countCropCycleLinks", {{"cycleId", cycle["id"]}}),
            (ordered_json{{"records", 1},
                          {"batches", 1},
                          {"repackaging", 0},
                          {"processing", 0},
                          {"sales", 1},
                          {"stock", 1}}));

  // Everything checked below is read after this point. The queries on records and batches need no
  // WHERE, since this cycle was the only one in the database.
  db.call("deleteCropCycle", {{"cycleId", cycle["id"]}});

  const ordered_json kept_sale =
      db.select("SELECT crop_cycle_id, final_amount FROM sales WHERE id = $1", json::array({sale}));
  // Stops the test if the sale went with the cycle, because indexing an empty const JSON array is
  // undefined behaviour.
  ASSERT_EQ(kept_sale.size(), 1u);
  EXPECT_TRUE(kept_sale[0]["crop_cycle_id"].is_null());
  // The amount is 5 times 3, untouched by the delete. JSON numbers compare by value, so 15 matches
  // whether the column comes back as an integer or a real.
  EXPECT_EQ(kept_sale[0]["final_amount"], 15);
  const ordered_json kept_item =
      db.select("SELECT crop_cycle_id, harvest_batch_id, quantity FROM inventory WHERE id = $1",
                json::array({stock}));
  ASSERT_EQ(kept_item.size(), 1u);
  EXPECT_TRUE(kept_item[0]["crop_cycle_id"].is_null());
  EXPECT_TRUE(kept_item[0]["harvest_batch_id"].is_null());
  // 40 harvested less 5 sold. A delete that undid the sale or the harvest would show here as 40 or
  // 0.
  EXPECT_EQ(kept_item[0]["quantity"], 35);
  // The reason is "Sale to" and the customer's name from the sale. The movement belongs to the
  // stock item, so it has to stay for the history to explain the drop from 40 to 35.
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM inventory_movements WHERE inventory_id = $1 "
                      "AND reason = 'Sale to Kojo'",
                      json::array({stock}))[0]["n"],
            1);
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM crop_records")[0]["n"], 0);
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM harvest_batches")[0]["n"], 0);

  // With its cycle link emptied, the sale can no longer be followed back to a crop. The operation
  // still answers, with a null trace and a flag that tells a deleted cycle from a sale that never
  // had one.
  const ordered_json trace = db.call("traceSale", {{"saleId", sale}});
  EXPECT_TRUE(trace["trace"].is_null());
  EXPECT_EQ(trace["cycleDeleted"], true);
  // The count that worked before the delete is now refused, where a row of zeros would look like a
  // cycle without links.
  EXPECT_EQ(db.refusal("countCropCycleLinks", {{"cycleId", cycle["id"]}}), "Crop cycle not found");
}

// A record whose stored data nests far deeper than any call may is refused by name when its
// cycle's records are read, and the same data is refused on write.
TEST(RecordChecks, DeeplyNestedStoredDataIsRefusedNotFatal) {
  Farms db;
  const ordered_json cycle = db.cycle(db.farm);
  // 75,000 opening brackets and as many closing ones: balanced, valid JSON of 150,000 characters.
  // What gets it refused is its depth and not its syntax.
  const std::string deep = std::string(75000, '[') + std::string(75000, ']');
  // Written with plain SQL because createCropRecord refuses such data, as the last part of this
  // test shows. The fixed id "deep" is what the error message is expected to name.
  db.execute(
      "INSERT INTO crop_records (id, crop_cycle_id, farm_id, record_type, record_date, data, "
      "created_at, updated_at) VALUES ('deep', $1, $2, 'notes', '2026-04-01', $3, "
      "'2026-04-01T00:00:00.000Z', '2026-04-01T00:00:00.000Z')",
      json::array({cycle["id"], db.farm, "{\"a\":" + deep + "}"}));
  // The refusal has to arrive as an ordinary error reply. A parser that called itself once for
  // each level could run out of stack here and end the whole process.
  EXPECT_EQ(db.refusal("listCropRecords", {{"cycleId", cycle["id"]}}),
            "Crop record deep has unreadable data");
  // The data is sent as one string, so the arguments themselves are not deeply nested. The limit
  // is met only when the operation parses that string.
  EXPECT_EQ(db.refusal("createCropRecord", {{"cycle", cycle},
                                            {"recordType", "notes"},
                                            {"recordDate", "2026-04-02"},
                                            {"data", "{\"a\":" + deep + "}"}}),
            "invalid data: not JSON");

  // Calls the date check directly. 2024 is a leap year, so its 29 February passes, even with a
  // time after it.
  EXPECT_TRUE(data::checks::is_calendar_date("2024-02-29T10:00:00.000Z"));
  EXPECT_FALSE(data::checks::is_calendar_date("2023-02-29"));
  // The first ten characters are a real date, but the "x" after them does not begin a time, so the
  // text as a whole is refused.
  EXPECT_FALSE(data::checks::is_calendar_date("2023-02-28x"));
}

}  // namespace
