// Crop records on a real database: the data document keeps the order the fields were first given
// and ends with the system and currency in force, the type's fields are checked, settings fall
// back to their defaults, and the list comes newest first with its data parsed.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "core/call_body.h"
#include "core/dispatcher.h"
#include "data/crops/crop_cycles.h"
#include "data/crops/crop_records.h"
#include "data/crops/crop_types.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "data/farms/settings.h"
#include "data/stock/inventory.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing_support::error_of;
using testing_support::keys_of;

// Runs the creating and listing of crop records against a real database, checking both the replies
// and the rows left behind. Each test builds its own Db, whose constructor makes the user, farm,
// crop type and cycle in that order because each step needs what came before, then registers the
// record operations on the dispatcher. Tests go through create() or the dispatcher when a refusal
// should arrive as a reply, and call the data functions directly otherwise. No settings row is
// made up front, so a test that wants other than the defaults calls set_settings() before it
// creates records.
struct Db : testing_support::DataDb {
  Db() {
    add_user("alice", "Alice");
    farm_id = data::create_farm(service, "alice", "Hill", std::nullopt, std::nullopt, "crop").id;
    const ordered_json crop_type = data::create_crop_type(
        service, farm_id, {{"name", "Maize"}, {"yield_unit", "kg"}, {"area_unit", "acres"}});
    cycle = data::start_crop_cycle(service, crop_type, farm_id,
                                   {{"cycle_name", "North"}, {"planting_date", "2025-03-01"}},
                                   json::array());
    dispatcher_register();
  }
  void dispatcher_register() { data::register_crop_records_api(dispatcher, service); }
  // The row has to exist first: an UPDATE on a farm without settings matches nothing and would
  // leave the defaults in force without any error.
  void set_settings(const std::string& unit, const std::string& currency) {
    data::get_or_create_farm_settings(service, farm_id);
    execute("UPDATE farm_settings SET measurement_unit = $1, currency = $2 WHERE farm_id = $3",
            json::array({unit, currency, farm_id}));
  }
  // Sends the whole cycle row, not just its id. The data parameter is plain json, whose objects
  // sort their keys, so a test that cares about field order must pass the form as a string of JSON
  // text.
  ipc::Reply create(const std::string& type, const json& data,
                    const std::string& date = "2025-04-02", const json& notes = nullptr) {
    return dispatcher.dispatch("plugin:data|createCropRecord", {{"cycle", cycle},
                                                                {"recordType", type},
                                                                {"recordDate", date},
                                                                {"data", data},
                                                                {"notes", notes}});
  }

  std::string farm_id;
  ordered_json cycle;
  ipc::Dispatcher dispatcher;
};

TEST(CropRecords, DataKeepsEntryOrderThenSystemAndCurrency) {
  Db db;
  // Both values differ from the defaults, metric and GHS, so a fallback cannot pass for the farm's
  // own settings.
  db.set_settings("imperial", "USD");
  // The page sends the form as JSON text so the order survives the call channel.
  ipc::Reply saved = db.create("costs", R"({"vendor":"Agro","amount":12.5,"cost_type":"labor"})",
                               "2025-04-02", "  paid cash  ");
  ASSERT_TRUE(saved.ok) << saved.error;
  const std::vector<std::string> order{"vendor", "amount", "cost_type", "measurement_unit_system",
                                       "currency"};
  EXPECT_EQ(keys_of(saved.value["data"]), order);
  EXPECT_EQ(saved.value["data"]["measurement_unit_system"], "imperial");
  EXPECT_EQ(saved.value["data"]["currency"], "USD");
  EXPECT_EQ(saved.value["data"]["amount"], 12.5);
  // The notes went in with two spaces at each end and come back trimmed.
  EXPECT_EQ(saved.value["notes"], "paid cash");
  EXPECT_EQ(saved.value["farm_id"], db.farm_id);
  EXPECT_EQ(saved.value["created_at"], saved.value["updated_at"]);

  // Stored text is exactly the document, and reading it back keeps the order.
  const std::string stored = db.select("SELECT data FROM crop_records").at(0)["data"];
  // Compared as one string, so a reordered key, an extra field or added whitespace in the stored
  // text fails here even where the parsed value would look the same.
  EXPECT_EQ(stored, R"({"vendor":"Agro","amount":12.5,"cost_type":"labor",)"
                    R"("measurement_unit_system":"imperial","currency":"USD"})");
  ipc::Reply listed =
      db.dispatcher.dispatch("plugin:data|listCropRecords", {{"cycleId", db.cycle["id"]}});
  ASSERT_TRUE(listed.ok) << listed.error;
  EXPECT_EQ(keys_of(listed.value.at(0)["data"]), order);

  // A later change of the farm's settings leaves stored records as they were.
  db.set_settings("metric", "GHS");
  listed = db.dispatcher.dispatch("plugin:data|listCropRecords", {{"cycleId", db.cycle["id"]}});
  EXPECT_EQ(listed.value.at(0)["data"]["currency"], "USD");
}

// A call body's object keeps the order it was sent in, all the way into the stored text.
TEST(CropRecords, DataObjectKeepsTheOrderSentThroughTheCallChannel) {
  Db db;
  // Written out as text because building it from a json object would sort the fields to amount,
  // cost_type, vendor before the call was even parsed.
  const std::string body = R"({"cmd":"plugin:data|createCropRecord","args":{"cycle":)" +
                           db.cycle.dump() +
                           R"(,"recordType":"costs","recordDate":"2025-04-02",)"
                           R"("data":{"vendor":"Agro","amount":12.5,"cost_type":"labor"}}})";
  auto parsed = ipc::parse_call(body);
  // parse_call gives either a Call or a string with the reason. The message after << is only
  // evaluated when the check fails, which is when the variant is expected to hold that string.
  ASSERT_TRUE(std::holds_alternative<ipc::Call>(parsed)) << std::get<std::string>(parsed);
  const ipc::Call& call = std::get<ipc::Call>(parsed);
  // The parsed arguments go on as they are. A detour through plain json would lose the order this
  // test is about.
  ipc::Reply saved = db.dispatcher.dispatch_ordered(call.cmd, call.args);
  ASSERT_TRUE(saved.ok) << saved.error;
  EXPECT_EQ(keys_of(saved.value["data"]),
            (std::vector<std::string>{"vendor", "amount", "cost_type", "measurement_unit_system",
                                      "currency"}));
  const std::string stored = db.select("SELECT data FROM crop_records").at(0)["data"];
  EXPECT_TRUE(stored.starts_with(R"({"vendor":"Agro","amount":12.5,"cost_type":"labor",)"))
      << stored;
}

TEST(CropRecords, EmptyFormStoresOnlySystemAndCurrency) {
  Db db;  // no settings row: the defaults apply
  // Null, an empty object and the text of an empty object are three ways to send a blank form, and
  // all must store the same document.
  for (const json& empty : {json(nullptr), json::object(), json("{}")}) {
    ipc::Reply saved = db.create("weather", empty);
    ASSERT_TRUE(saved.ok) << saved.error;
    // Equality of ordered_json objects depends on key order, so this also fixes the unit system
    // before the currency.
    EXPECT_EQ(saved.value["data"],
              ordered_json({{"measurement_unit_system", "metric"}, {"currency", "GHS"}}));
    EXPECT_TRUE(saved.value["notes"].is_null());
  }
}

TEST(CropRecords, RefusesWhatTheTypeDoesNotHave) {
  Db db;
  struct Refusal {
    std::string type;
    json data;
    std::string date;
    std::string error;
  };
  // Each row pairs one bad input with its full message. Humidity is tried just outside its range,
  // at 101 and -1. The string "70" is refused, not converted. "[1,2]" and "{not json" are both
  // sent as text: the first parses but is no object, the second does not parse, and they get
  // different errors. Currency is refused as input to a weather record although the stored
  // document ends with one, since that value comes from the settings.
  const Refusal refusals[] = {
      {"weather", json::object(), "", "Record date is required"},
      {"weather", json::object(), "04/02/2025", "Invalid record date: 04/02/2025"},
      {"harvest", json::object(), "2025-04-02", "Unknown record type: harvest"},
      {"weather", {{"amount", 3}}, "2025-04-02", "unknown field amount for weather records"},
      {"weather",
       {{"humidity", "70"}},
       "2025-04-02",
       "invalid value for humidity: expected a number"},
      {"weather", {{"conditions", 1}}, "2025-04-02", "invalid value for conditions: expected text"},
      {"weather",
       {{"currency", "USD"}},
       "2025-04-02",
       "unknown field currency for weather records"},
      {"weather", "[1,2]", "2025-04-02", "invalid data: expected an object"},
      // The form's ranges and whole numbers, with its wording.
      {"weather", {{"humidity", 101}}, "2025-04-02", "Humidity (%) must be between 0 and 100"},
      {"weather", {{"humidity", -1}}, "2025-04-02", "Humidity (%) must be between 0 and 100"},
      {"growth", {{"leaf_count", 12.5}}, "2025-04-02", "Leaf Count must be a whole number"},
      {"quality",
       {{"defects_percentage", 100.5}},
       "2025-04-02",
       "Defects (%) must be between 0 and 100"},
      {"irrigation",
       {{"soil_moisture_after", 40.5}},
       "2025-04-02",
       "Soil Moisture After (%) must be a whole number"},
      {"weather", "{not json", "2025-04-02", "invalid data: not JSON"},
  };
  for (const Refusal& refusal : refusals) {
    // Every row fails on the same two lines, so the trace tells which data was being tried.
    SCOPED_TRACE(refusal.data.dump());
    ipc::Reply reply = db.create(refusal.type, refusal.data, refusal.date);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, refusal.error);
  }
  // A full copy of the cycle with only the id changed, so the refusal can come only from looking
  // that id up.
  ordered_json unknown_cycle = db.cycle;
  unknown_cycle["id"] = "gone";
  EXPECT_EQ(error_of([&] {
              data::create_crop_record(db.service, unknown_cycle, "notes", "2025-04-02",
                                       json::object(), std::nullopt);
            }),
            "Crop cycle not found");
  // Checked once after all the refusals: none of them may leave a row.
  EXPECT_TRUE(db.select("SELECT id FROM crop_records").empty());
}

TEST(CropRecords, CostsRecordIsEnteredOnceAsALinkedExpense) {
  Db db;
  // A table name cannot be a bound parameter, so it is joined into the SQL. Pass only literals.
  const auto count = [&](const char* table) {
    return db.select(std::string("SELECT COUNT(*) AS n FROM ") + table).at(0)["n"].get<int>();
  };
  ipc::Reply labour = db.create(
      "costs",
      {{"cost_type", "labor"}, {"amount", 120}, {"vendor", "Crew"}, {"receipt_number", ""}});
  ASSERT_TRUE(labour.ok) << labour.error;
  const ordered_json expenses = db.select("SELECT * FROM expenses");
  ASSERT_EQ(expenses.size(), 1u);
  EXPECT_EQ(expenses[0]["crop_cycle_id"], db.cycle["id"]);
  EXPECT_EQ(expenses[0]["farm_id"], db.farm_id);
  EXPECT_EQ(expenses[0]["amount"], 120);
  // The category and the description are derived: "labor" becomes "Labor", and the cycle's name
  // North completes "Labor for North".
  EXPECT_EQ(expenses[0]["category"], "Labor");
  EXPECT_EQ(expenses[0]["description"], "Labor for North");
  EXPECT_EQ(expenses[0]["date"], "2025-04-02");
  EXPECT_EQ(expenses[0]["vendor"], "Crew");
  // The receipt number was sent as an empty string, which counts as having no receipt.
  EXPECT_EQ(expenses[0]["receipt"], 0);

  // Refused by the expense's own checks: the record is not kept either.
  ipc::Reply negative = db.create("costs", {{"cost_type", "fuel"}, {"amount", -5}});
  EXPECT_FALSE(negative.ok);
  // No amount, no money to book: the record alone, as other record types.
  ASSERT_TRUE(db.create("costs", {{"cost_type", "other"}, {"description", "Quote"}}).ok);
  ASSERT_TRUE(db.create("maintenance", {{"labor_hours", 3}}).ok);
  // The three are the labour, the quote and the maintenance record. A fourth would mean the record
  // with the amount of -5 outlived its refused expense.
  EXPECT_EQ(count("crop_records"), 3);
  EXPECT_EQ(count("expenses"), 1);
}

TEST(CropRecords, FieldWorkDrawsStockInOneTransactionOrNotAtAll) {
  Db db;
  const auto item = [&](const char* name, double quantity, double unit_cost) {
    data::NewInventoryItem stock;
    stock.product_name = name;
    stock.product_type = "supplies";
    stock.quantity = quantity;
    stock.unit = "bags";
    stock.unit_cost = unit_cost;
    return data::create_inventory_item(db.service, db.farm_id, stock)["id"].get<std::string>();
  };
  const std::string urea = item("Urea", 10, 25);
  const std::string npk = item("NPK", 1, 30);
  // Sorted by product name, so NPK comes before Urea although Urea was created first.
  const auto quantities = [&] {
    return db.select("SELECT quantity FROM inventory ORDER BY product_name");
  };
  // Other types get an empty object, so their refusal is about the stock and not about the
  // fertilizer_type field.
  const auto fertilize = [&](const json& usages, const char* type = "fertilize") {
    return db.dispatcher.dispatch(
        "plugin:data|createCropRecord",
        {{"cycle", db.cycle},
         {"recordType", type},
         {"recordDate", "2025-04-02"},
         {"data", std::string(type) == "fertilize" ? json{{"fertilizer_type", "nitrogen"}}
                                                   : json::object()},
         {"notes", nullptr},
         {"usages", usages}});
  };

  // One short item refuses the whole record: nothing stored, no stock moved.
  const ordered_json before = quantities();
  // Urea is listed first and has enough, 2 of 10, while NPK is asked for 3 with 1 in stock. A draw
  // on urea made before the shortage was noticed would show in the quantities below.
  ipc::Reply short_one = fertilize(json::array(
      {{{"itemId", urea}, {"quantityUsed", 2}}, {{"itemId", npk}, {"quantityUsed", 3}}}));
  EXPECT_EQ(short_one.error, "Not enough NPK in stock. Available: 1 bags");
  EXPECT_EQ(quantities(), before);
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM crop_records").at(0)["n"], 0);
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM inventory_movements").at(0)["n"], 0);
  EXPECT_EQ(fertilize(json::array({{{"itemId", urea}, {"quantityUsed", 1}}}), "weather").error,
            "Only fertilizer, treatment, irrigation and planting records can use stock");

  // Urea costs 2 x 25 = 50 and leaves 8 bags. NPK costs 1 x 30 = 30 and leaves 0, so using up the
  // last bag is allowed.
  ipc::Reply both =
      fertilize(json::array({{{"itemId", urea}, {"quantityUsed", 2}},
                             {{"itemId", npk}, {"quantityUsed", 1}, {"notes", "top"}}}));
  ASSERT_TRUE(both.ok) << both.error;
  const ordered_json& stock_used = both.value["stock_used"];
  ASSERT_EQ(stock_used.size(), 2u);
  EXPECT_EQ(stock_used[0]["item_id"], urea);
  EXPECT_EQ(stock_used[0]["product_name"], "Urea");
  EXPECT_EQ(stock_used[0]["quantity"], 2);
  EXPECT_EQ(stock_used[0]["unit"], "bags");
  EXPECT_EQ(stock_used[0]["total_cost"], 50);
  EXPECT_EQ(stock_used[1]["item_id"], npk);
  EXPECT_EQ(stock_used[1]["total_cost"], 30);
  EXPECT_EQ(quantities(), json::parse(R"([{"quantity":0},{"quantity":8}])"));
  // Ordering by rowid gives the movements as they were written, which follows the order of the
  // usages: urea, then NPK.
  const ordered_json movements = db.select(
      "SELECT reason, reference_type, reference_id, cost_per_unit, total_cost, quantity_change "
      "FROM inventory_movements ORDER BY rowid");
  ASSERT_EQ(movements.size(), 2u);
  EXPECT_EQ(movements[0]["reason"], "Used for Fertilization: North");
  // A usage's own note is appended to the reason after a dash.
  EXPECT_EQ(movements[1]["reason"], "Used for Fertilization: North - top");
  for (const auto& movement : movements) {
    EXPECT_EQ(movement["reference_type"], "crop_record");
    EXPECT_EQ(movement["reference_id"], both.value["id"]);
  }
  EXPECT_EQ(movements[0]["cost_per_unit"], 25);
  EXPECT_EQ(movements[0]["total_cost"], 50);

  // The cycle's stock keeps the cost of the day it was used, whatever the stock costs later.
  db.execute("UPDATE inventory SET unit_cost = 99");
  // The fixture's dispatcher has only the record operations registered, so the cycle operations
  // get one of their own.
  ipc::Dispatcher cycles;
  data::register_crop_cycles_api(cycles, db.service);
  ipc::Reply used =
      cycles.dispatch("plugin:data|listCycleStockUsage", {{"cycleId", db.cycle["id"]}});
  ASSERT_TRUE(used.ok) << used.error;
  ASSERT_EQ(used.value.size(), 2u);
  EXPECT_EQ(used.value[0]["product_name"], "Urea");
  EXPECT_EQ(used.value[0]["quantity"], 2);
  EXPECT_EQ(used.value[0]["total_cost"], 50);
  EXPECT_EQ(db.dispatcher.dispatch("plugin:data|listCropRecords", {{"cycleId", db.cycle["id"]}})
                .value.at(0)["stock_used"]
                .size(),
            2u);
}

TEST(CropRecords, ListIsNewestDayFirstAndFailsLoudlyOnUnreadableData) {
  Db db;
  // The latest day is entered second, so the expected growth, weather, notes matches neither the
  // order of entry nor its reverse.
  ASSERT_TRUE(db.create("notes", json::object(), "2025-04-01").ok);
  ASSERT_TRUE(db.create("growth", R"({"growth_stage":"flowering"})", "2025-04-03").ok);
  ASSERT_TRUE(db.create("weather", R"({"rainfall":0})", "2025-04-01").ok);
  ordered_json rows = data::list_crop_records(db.service, db.cycle["id"]);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["record_type"], "growth");
  EXPECT_EQ(rows[1]["record_type"], "weather");  // same day: the later entry first
  EXPECT_EQ(rows[2]["record_type"], "notes");
  // A measured zero is a value and must not be dropped as if the field were blank.
  EXPECT_EQ(rows[1]["data"]["rainfall"], 0);

  // Written straight to the table, because a record made through create() has at least the system
  // and currency in its data.
  db.execute("UPDATE crop_records SET data = '' WHERE record_type = 'notes'");
  EXPECT_EQ(data::list_crop_records(db.service, db.cycle["id"])[2]["data"], ordered_json::object());
  db.execute("UPDATE crop_records SET data = 'oops' WHERE record_type = 'notes'");
  // One unreadable record fails the whole list, though the other two are fine. Only the presence
  // of an error is checked, not its wording.
  EXPECT_NE(error_of([&] { data::list_crop_records(db.service, db.cycle["id"]); }), "");
}

TEST(CropRecords, SettingsFallBackToMetricAndGhs) {
  Db db;
  const ordered_json defaults = {{"measurement_unit", "metric"}, {"currency", "GHS"}};
  EXPECT_EQ(data::load_record_settings(db.service, std::nullopt), defaults);
  EXPECT_EQ(data::load_record_settings(db.service, db.farm_id), defaults);  // no row yet
  // The fallback works per field: the empty currency becomes GHS while imperial is kept.
  db.set_settings("imperial", "");
  EXPECT_EQ(data::load_record_settings(db.service, db.farm_id),
            ordered_json({{"measurement_unit", "imperial"}, {"currency", "GHS"}}));
  ipc::Reply reply =
      db.dispatcher.dispatch("plugin:data|loadRecordSettings", {{"farmId", db.farm_id}});
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value["measurement_unit"], "imperial");
}

}  // namespace
