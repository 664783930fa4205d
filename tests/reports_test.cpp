// The reports on one mixed farm whose figures were worked out by hand (the table below): the
// cycle margins, the profit and loss by month, cycle, animal type and unlinked, and their
// agreement with the sales and expenses screens; the input log, the sales ledger and the harvest
// lots; the period checks and who may read them. Everything is written and read through the
// guarded dispatcher, as the page calls it.
//
// Farm unit hectares, currency GHS. Cycle A "Maize long rains": 10 acres (4.0468564224 ha),
// planted 2025-03-01, yield 2000 kg. Cycle B "Tomato dry season": 2 hectares, planted
// 2025-03-10, harvested 2025-04-25 (500 kg, batch taken into stock as "Tomatoes").
//
//   Sales                                   day         cycle           amount  in Apr-May
//   S1 createSaleRecord on A                2025-04-10  A direct        300     yes
//   S3 Tomatoes with crop_cycle_id B        2025-04-28  B direct (once) 90      yes   50 x 2 - 10%
//   S2 Tomatoes without a cycle             2025-05-12  B traced        220     yes   100 x 2 + 10%
//   tax S4 on A, then cancelled                 2025-05-15  -               30      never S5 eggs,
//   no cycle, no item              2025-05-20  unlinked        40      yes S6 on A 2025-06-02  A
//   direct        50      no Expenses E5 Labor on A                           2025-03-20  A 70 no
//   E1 Labor on A                           2025-04-15  A               100     yes
//   E3 Fuel, no link                        2025-04-22  unlinked        45      yes
//   E2 Fuel on B                            2025-05-03  B               30      yes
//   E4 Feed on goats                        2025-05-10  Goat            60      yes
//   Stock used (cost at the time of use)
//   A's start: Seed 4 kg x 5                2025-03-01  A  seeds        20
//   A fertilize: Urea 10 kg x 2             2025-03-15  A  fertilizer   20
//   (Urea's unit cost raised to 3)
//   B fertilize: Urea 5 kg x 3              2025-04-05  B  fertilizer   15
//   A fertilize "Compost" 250, no stock     2025-04-20  (input log only)
//
//   Cycle margins (whole life)       A                         B
//   revenue (direct / traced)        350 (350 / 0), 2 sales    310 (90 / 220), 2 sales
//   stock / expenses / total         40 / 170 / 210            15 / 30 / 45
//   margin                           140                       265
//   per hectare                      140 / 4.0468564224        132.5
//   per kg of yield                  0.07                      0.53
//
//   Profit and loss 2025-04-01..2025-05-31: revenue 650, costs 235 (Labor 100, Fuel 75, Feed 60),
//   margin 415; April 390 / 145 / 245, May 260 / 90 / 170; B 310 / 30 / 280 (stock used 15),
//   A 300 / 100 / 200 (stock used 0); Goat 60; unlinked 40 / 45; 4 sales, 4 expenses.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/dispatcher.h"
#include "data/access/access_guard.h"
#include "data/accounts/users.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Hectares in one acre. Cycle A is planted in acres while the farm reports in hectares, so its
// expected margin per area is 140 / (10 x 0.40468564224), about 34.59.
constexpr double kAcre = 0.40468564224;  // hectares

// Builds the whole farm in its constructor, so each test starts from the same figures in its own
// database. The steps depend on one another: later ones use ids returned by earlier ones, and
// stock is costed when it is used. A new sale, expense or usage here changes expected numbers in
// several tests.
struct ReportsFarm {
  ReportsFarm() {
    data::register_data_api(dispatcher, db.service);
    data::guard_data_api(dispatcher, db.service);
    owner = data::create_local_user(db.service, "owner@x", "Owner#123", "Owner")["id"];
    // The calls below carry no credentials, so the owner has to hold the session before the first
    // of them.
    act_as(owner);
    farm = data::create_farm(db.service, owner, "Hill", std::nullopt, std::nullopt, "mixed").id;
    // The farm's area unit differs from cycle A's on purpose, so the margin per area has to be
    // converted.
    call("updateFarmSettings", {{"userId", owner},
                                {"farmId", farm},
                                {"changes", {{"currency", "GHS"}, {"area_unit", "hectares"}}}});
    const std::string seed = item("Seed maize", "seeds", 50, 5, "SeedCo", "LOT-S1");
    const std::string urea = item("Urea", "Fertilizer", 100, 2, "Agro Ltd", "LOT-U1");

    // The extra pair of braces makes an array holding one usage object. Four kilograms of seed at
    // 5 give A its first 20 of stock cost.
    a = cycle("Maize", "Maize long rains", "2025-03-01", 10, "acres",
              {{{"itemId", seed}, {"quantityUsed", 4}, {"notes", "treated seed"}}});
    // An explicit empty array is passed because bare braces would build a JSON null.
    b = cycle("Tomato", "Tomato dry season", "2025-03-10", 2, "hectares", json::array());
    record(a, "fertilize", "2025-03-15", {{"fertilizer_type", "Urea"}}, "Side dress",
           {{{"itemId", urea}, {"quantityUsed", 10}}});
    // The order matters: A has used 10 kg at 2, and B is about to use 5 kg at 3. If a report
    // costed usage at the current price, A's fertilizer would come to 30 instead of 20.
    call("updateInventoryItem", {{"itemId", urea}, {"changes", {{"unit_cost", 3}}}});
    // The empty note is expected to come back from the input log as null.
    record(b, "fertilize", "2025-04-05", {{"fertilizer_type", "Urea"}}, "",
           {{{"itemId", urea}, {"quantityUsed", 5}}});
    // No stock is used, so this record adds nothing to A's costs. The input log takes its product
    // and quantity from the record's own data.
    record(a, "fertilize", "2025-04-20",
           {{"fertilizer_type", "Compost"}, {"application_rate", 250}}, "Own compost",
           json::array());

    call("harvestCropCycle", {{"cycleId", b["id"]},
                              {"harvestDate", "2025-04-25"},
                              {"actualYield", 500},
                              {"unit", "kg"}});
    // This turns the harvest into a batch and a stock item. The item is what later ties a sale
    // without a cycle back to B. The cycle passed in is still the object returned when B was
    // started, not one reread after the harvest.
    const ordered_json processed = call("processHarvest", {{"farmId", farm},
                                                           {"cycle", b},
                                                           {"harvest",
                                                            {{"quantity", 500},
                                                             {"unit", "kg"},
                                                             {"quality_grade", "good"},
                                                             {"harvest_date", "2025-04-25"},
                                                             {"notes", ""}}},
                                                           {"productName", "Tomatoes"},
                                                           {"classification", "finished_goods"},
                                                           {"unitCost", 1}});
    batch = processed["batch"]["id"];
    const std::string tomatoes = processed["inventoryItem"]["id"];
    // A's harvest is recorded on the cycle but never processed into a batch, so it supplies the
    // yield for the margin and no row in the harvest lots.
    call("harvestCropCycle", {{"cycleId", a["id"]},
                              {"harvestDate", "2025-05-05"},
                              {"actualYield", 2000},
                              {"unit", "kg"}});

    s1 = sale("createSaleRecord", a["id"], nullptr, "Kwame", "2025-04-10", 100, 3, 0, 0);
    // This sale names both the cycle and the stock item, so it could be found by either route. It
    // must count once, as direct: 50 x 2 less 10 percent is 90.
    sale("recordSale", b["id"], tomatoes, "Kofi", "2025-04-28", 50, 2, 10, 0);
    // With no cycle given, the sale reaches B through the item and its batch: 100 x 2 plus 10
    // percent is 220, counted as traced.
    sale("recordSale", nullptr, tomatoes, "Ama", "2025-05-12", 100, 2, 0, 10);
    s4 = sale("createSaleRecord", a["id"], nullptr, "Esi", "2025-05-15", 10, 3, 0, 0);
    // The 30 of this sale must stay out of revenue and of the sales counts, though the ledger
    // still lists it.
    call("updateSaleStatus", {{"saleId", s4}, {"status", "cancelled"}});
    // The cycle id "general" is expected to count as no cycle, which puts these 40 among the
    // unlinked figures.
    sale("createSaleRecord", "general", nullptr, "Yaw", "2025-05-20", 20, 2, 0, 0);
    // Falls after the April to May period but within the cycle's life, so A's revenue is 350 in
    // its margin and 300 in the profit and loss.
    sale("createSaleRecord", a["id"], nullptr, "Kwame", "2025-06-02", 10, 5, 0, 0);
    // A part payment changes what is paid and owed, not the revenue: S1 stays at 300 with 200
    // outstanding.
    call("recordSalePayment",
         {{"saleId", s1}, {"payment", {{"amount", 100}, {"date", "2025-04-12"}}}});

    // Dated before the period, so A's expenses are 170 over its life and 100 in April and May.
    expense("Labor", 70, "2025-03-20", {{"crop_cycle_id", a["id"]}});
    expense("Labor", 100, "2025-04-15", {{"crop_cycle_id", a["id"]}});
    expense("Fuel", 45, "2025-04-22", json::object());
    expense("Fuel", 30, "2025-05-03", {{"crop_cycle_id", b["id"]}});
    expense("Feed", 60, "2025-05-10", {{"livestock_type", "Goat"}});
  }

  // Moves the session to one user in a single statement. The CASE has no ELSE and the UPDATE no
  // WHERE, so the token of each other user becomes null; an unknown id would leave nobody signed
  // in.
  void act_as(const std::string& user_id) {
    db.execute("UPDATE users SET token = CASE WHEN id = $1 THEN 'session' END",
               json::array({user_id}));
  }

  // Returns the raw reply, for tests that expect a refusal.
  ipc::Reply attempt(const std::string& operation, const json& args) {
    return dispatcher.dispatch("plugin:data|" + operation, args);
  }

  // For calls that must succeed. A fatal ASSERT cannot be used in a function that returns a value,
  // so a failure is recorded and the run goes on with whatever the reply holds; the first reported
  // failure is therefore the one to look at.
  ordered_json call(const std::string& operation, const json& args) {
    ipc::Reply reply = attempt(operation, args);
    EXPECT_TRUE(reply.ok) << operation << ": " << reply.error;
    return reply.value;
  }

  std::string item(const std::string& name, const std::string& category, double quantity,
                   double cost, const std::string& supplier, const std::string& lot) {
    return call("createInventoryItem", {{"farmId", farm},
                                        {"item",
                                         {{"product_name", name},
                                          {"product_type", "supplies"},
                                          {"category", category},
                                          {"unit", "kg"},
                                          {"quantity", quantity},
                                          {"unit_cost", cost},
                                          {"supplier", supplier},
                                          {"batch_lot_number", lot}}}})["id"];
  }

  // Creates the crop type first and hands its whole reply to startCropCycle. The area unit goes to
  // both the type and the cycle, so the two agree.
  ordered_json cycle(const std::string& crop, const std::string& name, const std::string& planted,
                     double area, const std::string& unit, const json& usages) {
    const ordered_json type = call(
        "createCropType",
        {{"farmId", farm}, {"form", {{"name", crop}, {"yield_unit", "kg"}, {"area_unit", unit}}}});
    return call("startCropCycle", {{"cropType", type},
                                   {"farmId", farm},
                                   {"form",
                                    {{"cycle_name", name},
                                     {"planting_date", planted},
                                     {"area_planted", area},
                                     {"area_unit", unit},
                                     {"yield_unit", "kg"}}},
                                   {"usages", usages}});
  }

  void record(const ordered_json& on, const std::string& type, const std::string& day,
              const json& data, const std::string& notes, const json& usages) {
    call("createCropRecord", {{"cycle", on},
                              {"recordType", type},
                              {"recordDate", day},
                              {"data", data},
                              {"notes", notes},
                              {"usages", usages}});
  }

  // Sends the quantity, price and percentages but no total, so the final amount is the program's
  // own calculation. A null cycle is sent as an explicit null, while a null item leaves its key
  // out.
  std::string sale(const std::string& operation, const json& cycle_id, const json& item_id,
                   const std::string& customer, const std::string& day, double quantity,
                   double price, double discount, double tax) {
    json record = {{"crop_cycle_id", cycle_id},
                   {"quantity", quantity},
                   {"unit", "kg"},
                   {"unit_price", price},
                   {"customer_name", customer},
                   {"quality_grade", "standard"},
                   {"packaging_type", "crates"},
                   {"payment_terms", "immediate"},
                   {"sale_date", day},
                   {"discount_percentage", discount},
                   {"tax_percentage", tax}};
    if (!item_id.is_null()) record["inventory_id"] = item_id;
    return call(operation, {{"farmId", farm}, {"sale", record}})["id"];
  }

  // Takes the links by value and merges the common fields into them, so the caller passes only
  // what ties the expense to a cycle or an animal type.
  void expense(const std::string& category, double amount, const std::string& day, json links) {
    links.update(
        {{"description", category}, {"category", category}, {"amount", amount}, {"date", day}});
    call("createExpense", {{"farmId", farm}, {"expense", links}});
  }

  // The default is the two-month period of the hand-worked table. Both end days belong to it.
  json period(const std::string& from = "2025-04-01", const std::string& to = "2025-05-31") {
    return {{"farmId", farm}, {"from", from}, {"to", to}};
  }

  // Members are destroyed in reverse order, so the database outlives the dispatcher whose
  // operations were registered with its service.
  testing_support::DataDb db;
  ipc::Dispatcher dispatcher;
  std::string owner, farm, batch, s1, s4;
  // These keep the replies from startCropCycle and are not refreshed by the later harvests; the
  // tests read just their ids.
  ordered_json a, b;
};

// Adds up one figure over the report's rows, so that a breakdown can be compared with its total.
// No rows give 0.
double sum_of(const ordered_json& rows, const char* key) {
  double total = 0;
  for (const auto& row : rows) total += row[key].get<double>();
  return total;
}

// Checks both cycles over their whole life against one table, then A's cost lines in detail.
// Between them the cycles cover a sale outside the period, a cancelled one, one reachable by two
// routes and one found only through stock.
TEST(Reports, CycleMarginsCountEachSaleOnceAndStockAtTheCostOfItsDay) {
  ReportsFarm farm;
  struct Expected {
    const ordered_json& cycle;
    double direct, traced;
    long long sales;
    double stock, expenses, margin, per_area, per_yield;
  };
  // A: 300 + 50 of sales less 40 of stock and 170 of expenses is 140, and 140 / 2000 kg is 0.07.
  // B: 310 - 45 is 265, which is 132.5 for each of 2 hectares and 0.53 for each of 500 kg.
  const Expected table[] = {
      {farm.a, 350, 0, 2, 40, 170, 140, 140 / (10 * kAcre), 0.07},
      {farm.b, 90, 220, 2, 15, 30, 265, 132.5, 0.53},
  };
  for (const Expected& expected : table) {
    const ordered_json margin = farm.call("getCycleMargin", {{"cycleId", expected.cycle["id"]}});
    SCOPED_TRACE(margin.dump());
    EXPECT_EQ(margin["currency"], "GHS");
    EXPECT_EQ(margin["areaUnit"], "hectares");
    EXPECT_DOUBLE_EQ(margin["revenueBySource"]["direct"], expected.direct);
    EXPECT_DOUBLE_EQ(margin["revenueBySource"]["traced"], expected.traced);
    EXPECT_DOUBLE_EQ(margin["revenue"], expected.direct + expected.traced);
    EXPECT_EQ(margin["sales"], expected.sales);
    EXPECT_DOUBLE_EQ(margin["costs"]["stock"], expected.stock);
    EXPECT_DOUBLE_EQ(margin["costs"]["expenses"], expected.expenses);
    EXPECT_DOUBLE_EQ(margin["costs"]["total"], expected.stock + expected.expenses);
    // The category list mixes stock and expense lines, and together they must make up the total:
    // 170 + 20 + 20 is 210 for A.
    EXPECT_DOUBLE_EQ(sum_of(margin["costs"]["byCategory"], "amount"),
                     expected.stock + expected.expenses);
    // Stays 0 for A as well, although its compost record has no stock item behind it.
    EXPECT_EQ(margin["costs"]["uncosted"], 0);
    EXPECT_DOUBLE_EQ(margin["margin"], expected.margin);
    // The divided figures are compared with a tolerance, since the unit conversion and the
    // division may round differently here and in the report.
    EXPECT_NEAR(margin["marginPerArea"].get<double>(), expected.per_area, 1e-6);
    EXPECT_NEAR(margin["marginPerYieldUnit"].get<double>(), expected.per_yield, 1e-9);
    EXPECT_EQ(margin["yieldUnit"], "kg");
  }
  const ordered_json a = farm.call("getCycleMargin", {{"cycleId", farm.a["id"]}});
  // Comparing ordered_json is sensitive to the order of rows and also of keys, so this fixes both.
  // The largest amount comes first, and the two lines of 20 stand in alphabetical order.
  EXPECT_EQ(a["costs"]["byCategory"],
            ordered_json::parse(R"([{"category":"Labor","source":"expense","amount":170},
                                    {"category":"fertilizer","source":"stock","amount":20},
                                    {"category":"seeds","source":"stock","amount":20}])"));
  EXPECT_EQ(farm.attempt("getCycleMargin", {{"cycleId", "nope"}}).error, "Crop cycle not found");
}

// Checks one period three ways: against the hand-worked figures, against its own breakdowns, and
// against plain sums over the tables. A full year is then compared with the totals of the sales
// and expenses pages.
TEST(Reports, ProfitAndLossMatchesTheTableAndTheSalesAndExpensesScreens) {
  ReportsFarm farm;
  const ordered_json pnl = farm.call("getProfitAndLoss", farm.period());
  SCOPED_TRACE(pnl.dump());
  EXPECT_EQ(pnl["currency"], "GHS");
  EXPECT_DOUBLE_EQ(pnl["revenue"], 650);
  EXPECT_DOUBLE_EQ(pnl["costs"]["total"], 235);
  EXPECT_DOUBLE_EQ(pnl["margin"], 415);
  // Fuel joins 45 without a link and 30 on B. Stock used is absent from these costs, so the seeds
  // and fertilizer categories of the cycle margins do not appear.
  EXPECT_EQ(pnl["costs"]["byCategory"], ordered_json::parse(R"([{"category":"Labor","amount":100},
                                    {"category":"Fuel","amount":75},
                                    {"category":"Feed","amount":60}])"));
  // April: sales of 300 + 90 against 100 + 45. May: 220 + 40 against 30 + 60, with the cancelled
  // 30 left out.
  EXPECT_EQ(pnl["byMonth"],
            ordered_json::parse(R"([{"month":"2025-04","revenue":390,"costs":145,"margin":245},
                                    {"month":"2025-05","revenue":260,"costs":90,"margin":170}])"));
  const ordered_json& by_cycle = pnl["byCycle"];
  // The rows are indexed just below, so a wrong count has to stop the test here.
  ASSERT_EQ(by_cycle.size(), 2u);
  EXPECT_EQ(by_cycle[0]["cycleId"], farm.b["id"]);
  EXPECT_EQ(by_cycle[0]["cycleName"], "Tomato dry season");
  EXPECT_EQ(by_cycle[0]["cropName"], "Tomato");
  // Columns are revenue, costs, margin and stock used. The margin leaves the last one out: B's 310
  // - 30 is 280 despite 15 of fertilizer. A shows 0 because its stock was used in March, before
  // the period.
  const double figures[2][4] = {{310, 30, 280, 15}, {300, 100, 200, 0}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_DOUBLE_EQ(by_cycle[i]["revenue"], figures[i][0]);
    EXPECT_DOUBLE_EQ(by_cycle[i]["costs"], figures[i][1]);
    EXPECT_DOUBLE_EQ(by_cycle[i]["margin"], figures[i][2]);
    EXPECT_DOUBLE_EQ(by_cycle[i]["stockUsed"], figures[i][3]);
  }
  EXPECT_EQ(pnl["byAnimalType"], ordered_json::parse(R"([{"type":"Goat","costs":60}])"));
  EXPECT_EQ(pnl["unlinked"], ordered_json::parse(R"({"revenue":40,"costs":45})"));
  // Both counts cover the period: the cancelled sale, the June sale and the March expense are left
  // out.
  EXPECT_EQ(pnl["sales"], 4);
  EXPECT_EQ(pnl["expenses"], 4);
  // The invariants the report states.
  EXPECT_DOUBLE_EQ(sum_of(by_cycle, "revenue") + 40, 650);
  EXPECT_DOUBLE_EQ(sum_of(pnl["byMonth"], "revenue"), 650);
  // Each cost belongs to exactly one group: 130 on cycles, 60 on animals and 45 unlinked make 235.
  // An expense counted under two groups would break this sum.
  EXPECT_DOUBLE_EQ(sum_of(by_cycle, "costs") + sum_of(pnl["byAnimalType"], "costs") + 45, 235);
  EXPECT_DOUBLE_EQ(sum_of(pnl["byMonth"], "costs"), 235);

  // The period's totals are the plain sums of the tables over the same days.
  const ordered_json sums = farm.db.select(
      "SELECT (SELECT TOTAL(final_amount) FROM sales WHERE sale_date BETWEEN $1 AND $2 AND "
      "status <> 'cancelled') AS revenue, (SELECT TOTAL(amount) FROM expenses WHERE date "
      "BETWEEN $1 AND $2) AS costs",
      json::array({"2025-04-01", "2025-05-31"}))[0];
  // The query uses sale_date and the stored final_amount directly, so it does not depend on how
  // the report assigns sales to cycles.
  EXPECT_DOUBLE_EQ(pnl["revenue"], sums["revenue"]);
  EXPECT_DOUBLE_EQ(pnl["costs"]["total"], sums["costs"]);

  // Over every day, the screens' own figures: the sales cards less the cancelled sale, the
  // expenses list's total.
  const ordered_json all = farm.call("getProfitAndLoss", farm.period("2025-01-01", "2025-12-31"));
  // The page's total still includes the cancelled sale: 730 in all, so 30 has to come off to reach
  // the report's 700.
  const ordered_json sales = farm.call("listSalesPage", {{"farmId", farm.farm}, {"search", ""}});
  double cancelled = 0;
  for (const auto& row : sales["rows"]) {
    if (row["status"] == "cancelled") cancelled += row["final_amount"].get<double>();
  }
  EXPECT_DOUBLE_EQ(all["revenue"], sales["summary"]["total"].get<double>() - cancelled);
  EXPECT_DOUBLE_EQ(all["revenue"], 700);
  const ordered_json expenses =
      farm.call("listExpensesPage", {{"farmId", farm.farm}, {"period", "all"}});
  // 235 within the period plus the 70 of March labor gives 305 on both sides.
  EXPECT_DOUBLE_EQ(all["costs"]["total"], expenses["summary"]["total"]);
  // Months without any sale or expense still get a row, with zeros.
  EXPECT_EQ(all["byMonth"].size(), 12u);
  EXPECT_DOUBLE_EQ(all["byMonth"][0]["revenue"], 0);
}

// Reads the same farm through three listings. The log is checked row by row, the ledger by its
// amounts and totals, and the lots by what was sold from the one batch.
TEST(Reports, InputLogLedgerAndLotsListWhatACertifierAndALenderAskFor) {
  ReportsFarm farm;
  const ordered_json log = farm.call("getInputLog", farm.period("2025-03-01", "2025-04-30"));
  SCOPED_TRACE(log.dump());
  ASSERT_EQ(log.size(), 4u);
  // Lot and supplier are JSON values so that a row can expect null. The note is a plain pointer,
  // and a null one stands for a missing note.
  struct Row {
    const char* date;
    const char* cycle;
    const char* type;
    bool has_record;
    const char* product;
    double quantity;
    const char* unit;
    json lot, supplier;
    const char* notes;
  };
  // Rows run by date across both cycles. The planting row comes from starting the cycle, so it has
  // no record id and takes its note from the usage; the others take theirs from the record.
  // Compost has no lot or supplier, and its 250 is a rate, hence "kg/hectare".
  const Row expected[] = {
      {"2025-03-01", "Maize long rains", "planting", false, "Seed maize", 4, "kg", "LOT-S1",
       "SeedCo", "treated seed"},
      {"2025-03-15", "Maize long rains", "fertilize", true, "Urea", 10, "kg", "LOT-U1", "Agro Ltd",
       "Side dress"},
      {"2025-04-05", "Tomato dry season", "fertilize", true, "Urea", 5, "kg", "LOT-U1", "Agro Ltd",
       nullptr},
      {"2025-04-20", "Maize long rains", "fertilize", true, "Compost", 250, "kg/hectare", nullptr,
       nullptr, "Own compost"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const Row& row = expected[i];
    EXPECT_EQ(log[i]["date"], row.date) << i;
    EXPECT_EQ(log[i]["cycleName"], row.cycle) << i;
    EXPECT_EQ(log[i]["recordType"], row.type) << i;
    EXPECT_EQ(log[i]["recordId"].is_string(), row.has_record) << i;
    EXPECT_EQ(log[i]["product"], row.product) << i;
    EXPECT_DOUBLE_EQ(log[i]["quantity"], row.quantity) << i;
    EXPECT_EQ(log[i]["unit"], row.unit) << i;
    EXPECT_EQ(log[i]["lot"], row.lot) << i;
    EXPECT_EQ(log[i]["supplier"], row.supplier) << i;
    // The null pointer is handled separately because building a JSON string from it would be
    // undefined.
    EXPECT_EQ(log[i]["notes"], row.notes ? json(row.notes) : json()) << i;
  }
  // The log keeps the area as it was entered, 10 acres, whereas the cycle margin converts it to
  // the farm's hectares.
  EXPECT_EQ(log[0]["area"], 10);
  EXPECT_EQ(log[0]["areaUnit"], "acres");

  const ordered_json ledger = farm.call("getSalesLedger", farm.period());
  const ordered_json& rows = ledger["rows"];
  ASSERT_EQ(rows.size(), 5u);  // S1, S3, S2, S4 (cancelled), S5
  EXPECT_EQ(rows[0]["id"], farm.s1);
  // Just the prefix is checked, as the rest of the number is generated.
  EXPECT_EQ(rows[0]["invoiceNumber"].get<std::string>().substr(0, 4), "INV-");
  EXPECT_DOUBLE_EQ(rows[0]["paid"], 100);
  // 300 sold less the 100 paid on 12 April.
  EXPECT_DOUBLE_EQ(rows[0]["balance"], 200);
  // The cancelled sale keeps its row, yet the totals below count 4 sales and not 5: 650 less the
  // 100 paid leaves 550.
  EXPECT_EQ(rows[3]["status"], "cancelled");
  EXPECT_EQ(rows[2]["product"], "Tomatoes");
  // The tax is 10 percent of 200, and the amount of 220 already includes it.
  EXPECT_DOUBLE_EQ(rows[2]["tax"], 20);
  EXPECT_DOUBLE_EQ(rows[2]["amount"], 220);
  EXPECT_EQ(ledger["totals"],
            ordered_json::parse(R"({"count":4,"amount":650,"paid":100,"balance":550})"));
  EXPECT_EQ(ledger["currency"], "GHS");
  // A sale stored before invoice numbers existed is numbered as the trace numbers it.
  farm.db.execute("UPDATE sales SET invoice_number = NULL WHERE id = $1", json::array({farm.s1}));
  // The fallback number is "INV-" followed by the first eight characters of the sale's id in
  // capitals.
  std::string head = farm.s1.substr(0, 8);
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(farm.call("getSalesLedger", farm.period())["rows"][0]["invoiceNumber"], "INV-" + head);

  const ordered_json lots = farm.call("getHarvestLots", farm.period());
  // A's harvest of 5 May also falls in the period, but it was never made into a batch, so B's is
  // the one lot.
  ASSERT_EQ(lots["rows"].size(), 1u);
  const ordered_json& lot = lots["rows"][0];
  EXPECT_EQ(lot["batchId"], farm.batch);
  EXPECT_EQ(lot["cycleName"], "Tomato dry season");
  EXPECT_EQ(lot["harvestDate"], "2025-04-25");
  EXPECT_EQ(lot["stockItems"], 1);
  // Both tomato sales count, the one naming the cycle and the one traced through stock: 50 + 100
  // kg for 90 + 220, to two different customers.
  EXPECT_DOUBLE_EQ(lot["sold"], 150);
  EXPECT_EQ(lot["salesCount"], 2);
  EXPECT_EQ(lot["customers"], 2);
  EXPECT_DOUBLE_EQ(lot["revenue"], 310);
  // The batch was harvested in April, so a June period does not list it.
  EXPECT_TRUE(farm.call("getHarvestLots", farm.period("2025-06-01", "2025-06-30"))["rows"].empty());
}

TEST(Reports, PeriodsAreCheckedAndOnlyTheFarmsPeopleMayRead) {
  ReportsFarm farm;
  struct Case {
    const char* from;
    const char* to;
    const char* error;
  };
  // The second case lacks a leading zero and the third names a day that does not exist. The third
  // also ends before it starts, and the date error is still the one reported, so the format is
  // checked before the order.
  const Case cases[] = {
      {"2025-05-01", "2025-04-30", "The start date must be on or before the end date."},
      {"2025-4-01", "2025-04-30", "invalid argument from: expected a date (YYYY-MM-DD)"},
      {"2025-04-01", "2025-02-30", "invalid argument to: expected a date (YYYY-MM-DD)"},
  };
  // The four period reports must refuse with the same wording, so a new one can be added to this
  // list.
  for (const char* operation :
       {"getProfitAndLoss", "getInputLog", "getSalesLedger", "getHarvestLots"}) {
    for (const Case& c : cases) {
      EXPECT_EQ(farm.attempt(operation, farm.period(c.from, c.to)).error, c.error) << operation;
    }
    // A period of a single day is valid, since the start may equal the end.
    EXPECT_TRUE(farm.attempt(operation, farm.period("2025-04-01", "2025-04-01")).ok) << operation;
  }

  const std::string viewer =
      data::create_local_user(farm.db.service, "viewer@x", "Viewer#123", "Viewer")["id"];
  const std::string stranger =
      data::create_local_user(farm.db.service, "stranger@x", "Stranger#1", "Stranger")["id"];
  // A viewer's grant is enough to read the figures, and they equal the owner's. The stranger is
  // given no grant at all.
  farm.db.grant(viewer, farm.farm, "VIEWER");
  farm.act_as(viewer);
  EXPECT_DOUBLE_EQ(farm.call("getProfitAndLoss", farm.period())["revenue"], 650);
  EXPECT_DOUBLE_EQ(farm.call("getCycleMargin", {{"cycleId", farm.b["id"]}})["margin"], 265);
  farm.act_as(stranger);
  // The refusal does not say that access was denied. For the cycle it is the very message an
  // unknown id gets, so a stranger cannot tell whether it exists.
  EXPECT_EQ(farm.attempt("getProfitAndLoss", farm.period()).error, "Farm not found");
  EXPECT_EQ(farm.attempt("getInputLog", farm.period()).error, "Farm not found");
  EXPECT_EQ(farm.attempt("getCycleMargin", {{"cycleId", farm.a["id"]}}).error,
            "Crop cycle not found");
}

}  // namespace
