// Lot trace on a real database: one cycle harvested into one batch, repackaged, partly sold to two
// customers and partly lost, traced forwards from the batch and backwards from a sale, with totals
// that reconcile until the stock trail is changed behind its back.
#include <gtest/gtest.h>

#include <string>

#include "core/dispatcher.h"
#include "data/crops/crop_cycles.h"
#include "data/crops/crop_records.h"
#include "data/crops/crop_types.h"
#include "data/crops/harvest_batches.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "data/find/trace.h"
#include "data/sales/sales.h"
#include "data/stock/inventory.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing_support::error_of;

// Builds the whole history in its constructor, so each test that makes a Db starts from the same
// stock. 110 kg in 5 kg bags gives 22 packages; the sales of 8 and 5 and the loss of 2 leave 22 -
// 8 - 5 - 2 = 7. The quantities, names and dates here are repeated as literals in the expectations
// below, so they have to be changed together.
struct Db : testing_support::DataApiDb {
  Db() {
    farm_id = data::create_farm(service, "alice", "Hill", std::nullopt, std::nullopt, "crop").id;
    const ordered_json crop_type = data::create_crop_type(service, farm_id,
                                                          {{"name", "Tomatoes"},
                                                           {"variety", "Roma"},
                                                           {"category", "vegetables"},
                                                           {"yield_unit", "kg"},
                                                           {"area_unit", "acres"}});
    cycle = data::start_crop_cycle(service, crop_type, farm_id,
                                   {{"cycle_name", "Tomatoes - 2025 Spring"},
                                    {"planting_date", "2025-03-01"},
                                    {"area_planted", 2.5},
                                    {"area_unit", "acres"}},
                                   json::array());
    // This alters the JSON held here, which the record calls and the harvest request are then
    // handed; the line itself writes no row.
    cycle["name"] = "Tomatoes";
    // Two records on different days let the trace show a count of 2 and a first date that differs
    // from the last.
    for (const char* day : {"2025-04-01", "2025-05-01"}) {
      data::create_crop_record(service, cycle, "irrigation", day,
                               {{"irrigation_method", "drip"}, {"duration_minutes", 30}},
                               std::nullopt);
    }
    // The same 110 and the same day are sent again in the harvest request below; keep the two in
    // step.
    data::harvest_crop_cycle(service, cycle["id"], "2025-06-10", 110);
    // 110 kg into 5 kg bags: 22 packages.
    ipc::Reply processed = dispatcher.dispatch(
        "plugin:data|processHarvest",
        {{"farmId", farm_id},
         {"cycle", cycle},
         {"harvest",
          {{"quantity", 110},
           {"unit", "kg"},
           {"quality_grade", "good"},
           {"harvest_date", "2025-06-10"}}},
         {"productName", "Tomatoes (Roma)"},
         {"classification", "finished_goods"},
         {"salesChannels", json::array()},
         {"unitCost", 4},
         {"repackaging",
          {{"package_size", 5}, {"package_unit", "kg"}, {"packaging_type", "bags"}}}});
    // A constructor cannot use the ASSERT macros, which return from the function, so a refused
    // harvest is reported here with its error text and the lines below still run.
    EXPECT_TRUE(processed.ok) << processed.error;
    batch_id = processed.value["batch"]["id"];
    item_id = processed.value["inventoryItem"]["id"];
    // The order of these three calls fixes the stock trail: 22 falls to 14, then to 9, then to 7.
    // The expectations on movement positions and the "14 - 3 is not 9" warning rest on it.
    kofi = sell("Kofi Grocers", 8, "2025-06-12");
    ama = sell("Ama Foods", 5, "2025-06-14");
    data::record_inventory_loss(service, item_id, 2, "spoilage", "soft fruit");
  }

  // Sells from the harvested item at 9 a package and returns the id of the new sale, so 8 packages
  // come to 72. The customer name also ends up in the movement's reason, "Sale to Ama Foods", by
  // which the tampering cases find their row.
  std::string sell(const std::string& customer, double quantity, const std::string& day) {
    data::NewSale sale;
    sale.inventory_id = item_id;
    sale.crop_cycle_id = cycle["id"].get<std::string>();
    sale.quantity = quantity;
    sale.unit_price = 9;
    sale.unit = "packages";
    sale.quality_grade = "standard";
    sale.packaging_type = "bags";
    sale.sale_date = day;
    sale.customer_name = customer;
    sale.payment_terms = "immediate";
    return data::record_sale(service, farm_id, sale)["id"];
  }

  ordered_json trace() { return data::trace_batch(service, batch_id); }

  std::string farm_id;
  ordered_json cycle;
  std::string batch_id;
  std::string item_id;
  std::string kofi;
  std::string ama;
};

// Looks for a part of the text, so a case can leave out the pieces that vary, such as the date in
// "A movement of Tomatoes (Roma) on ". An empty list gives false.
bool mentions(const ordered_json& warnings, const std::string& text) {
  for (const auto& warning : warnings) {
    if (warning.get<std::string>().find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(Trace, FollowsTheBatchFromFieldToCustomersAndReconciles) {
  Db db;
  const ordered_json trace = db.trace();

  EXPECT_EQ(trace["batch"]["batch_number"], "TOM-20250610-001");
  // The grade comes from the harvest; the sales carry "standard", so a mix-up of the two would
  // show here.
  EXPECT_EQ(trace["batch"]["quality_grade"], "good");
  EXPECT_EQ(trace["cycle"]["display_name"], "Tomatoes - 2025 Spring");
  EXPECT_EQ(trace["cycle"]["planting_date"], "2025-03-01");
  EXPECT_EQ(trace["cycle"]["area_planted"], 2.5);
  EXPECT_EQ(trace["cycle"]["farm_id"], db.farm_id);
  EXPECT_EQ(trace["cropType"]["name"], "Tomatoes");
  EXPECT_EQ(trace["records"]["total"], 2);
  EXPECT_EQ(trace["records"]["firstDate"], "2025-04-01");
  EXPECT_EQ(trace["records"]["lastDate"], "2025-05-01");
  EXPECT_EQ(trace["records"]["types"][0]["record_type"], "irrigation");
  // The sizes are asserted fatally before an element is read, because indexing a const JSON array
  // past its end is undefined.
  ASSERT_EQ(trace["repackaging"].size(), 1u);
  EXPECT_EQ(trace["repackaging"][0]["total_packages"], 22);

  ASSERT_EQ(trace["items"].size(), 1u);
  const ordered_json& item = trace["items"][0];
  EXPECT_EQ(item["id"], db.item_id);
  // What is left of the 22 packages after 8 and 5 were sold and 2 were lost.
  EXPECT_EQ(item["quantity"], 7);
  ASSERT_EQ(item["movements"].size(), 4u);  // stocked, two sales, the loss; oldest first
  EXPECT_EQ(item["movements"][0]["reference_type"], "repackaging");
  EXPECT_EQ(item["movements"][3]["movement_type"], "waste");
  ASSERT_EQ(item["sales"].size(), 2u);
  EXPECT_EQ(item["sales"][0]["customer_name"], "Kofi Grocers");
  EXPECT_EQ(item["sales"][0]["quantity"], 8);
  // 8 packages at a unit price of 9.
  EXPECT_EQ(item["sales"][0]["amount"], 72);
  EXPECT_EQ(item["sales"][0]["payment_status"], "pending");
  // The number the sale was given when recorded.
  EXPECT_EQ(item["sales"][0]["invoice_number"],
            db.select("SELECT invoice_number FROM sales WHERE id = $1",
                      json::array({db.kofi}))[0]["invoice_number"]);
  EXPECT_EQ(item["sales"][1]["customer_name"], "Ama Foods");

  // The harvest stays in kg while the other figures count packages, and those must balance: 22 + 0
  // - 13 - 2 - 0 = 7. Objects of ordered_json compare with their key order, so the sequence of
  // these keys is part of the expectation; 110 and 110.0 would compare equal.
  EXPECT_EQ(trace["totals"], (ordered_json{{"harvested", 110},
                                           {"harvestUnit", "kg"},
                                           {"packaged", 22},
                                           {"received", 0},
                                           {"sold", 13},
                                           {"lost", 2},
                                           {"otherOut", 0},
                                           {"inStock", 7},
                                           {"unit", "packages"}}));
  // With nothing to report the list is empty but still present; a null would fail here.
  EXPECT_EQ(trace["warnings"], json::array());
  EXPECT_EQ(trace["reconciled"], true);

  // The same through the call channel.
  ipc::Reply reply = db.dispatcher.dispatch("plugin:data|traceBatch", {{"batchId", db.batch_id}});
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value, trace);
}

TEST(Trace, WarnsWhenTheTrailWasChangedBehindItsBack) {
  struct Case {
    const char* what;
    const char* sql;
    std::vector<std::string> warnings;  // parts of what must be said
  };
  // Each statement changes one table and leaves the others as they were, so two sources disagree.
  // Turning Ama's movement from -5 to -3 leaves a row that goes from 14 to 9 by -3, and the trail
  // then shows 8 + 3 = 11 sold against 13 in the sales. With Kofi's movement deleted, the trail
  // jumps from 22 to a row that starts at 14, and just Ama's 5 remain as sold. Cutting Kofi's sale
  // to 6 makes the sales 6 + 5 = 11 against 13 in the trail.
  const Case cases[] = {
      {"a sale movement's quantity edited",
       "UPDATE inventory_movements SET quantity_change = -3 WHERE reason = 'Sale to Ama Foods'",
       {"A movement of Tomatoes (Roma) on ",
        "(14 - 3 is not 9): it was changed outside the stock "
        "trail.",
        "Sales of Tomatoes (Roma) total 13 packages, but its stock trail records 11 packages "
        "sold."}},
      {"the item's quantity set directly",
       "UPDATE inventory SET quantity = 9",
       {"Tomatoes (Roma) holds 9 packages, but its stock trail ends at 7 packages: the quantity "
        "was changed without a movement.",
        "The totals do not reconcile: packaged 22 + received 0 - sold 13 - lost 2 - other 0 = 7 "
        "packages, but 9 packages are in stock."}},
      {"a movement removed",
       "DELETE FROM inventory_movements WHERE reason = 'Sale to Kofi Grocers'",
       {"breaks on", "records 5 packages sold"}},
      {"a sale's quantity edited",
       "UPDATE sales SET quantity = 6 WHERE customer_name = 'Kofi Grocers'",
       {"Sales of Tomatoes (Roma) total 11 packages, but its stock trail records 13 packages "
        "sold."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh database for each case, since the edits of one would add their warnings to the next.
    Db db;
    db.execute(c.sql);
    const ordered_json trace = db.trace();
    EXPECT_EQ(trace["reconciled"], false);
    // The listed parts must be present; further warnings do not fail the case.
    for (const std::string& text : c.warnings) {
      EXPECT_TRUE(mentions(trace["warnings"], text)) << text << "\n" << trace["warnings"].dump(2);
    }
  }
}

TEST(Trace, GoesBackFromASaleToItsBatchAndCycle) {
  Db db;
  const ordered_json back = data::trace_sale(db.service, db.ama);
  EXPECT_EQ(back["sale"]["customer_name"], "Ama Foods");
  EXPECT_EQ(back["sale"]["product_name"], "Tomatoes (Roma)");
  EXPECT_EQ(back["item"]["id"], db.item_id);
  EXPECT_EQ(back["trace"]["batch"]["id"], db.batch_id);
  EXPECT_EQ(back["trace"]["cycle"]["id"], db.cycle["id"]);
  // The cycle is already inside the trace, so the separate cycle field stays null when a batch is
  // found.
  EXPECT_TRUE(back["cycle"].is_null());

  // Stock bought in, not harvested: the sale stands alone.
  const ordered_json bought = data::create_inventory_item(
      db.service, db.farm_id,
      data::new_inventory_item_from_json({{"product_name", "Seed maize"},
                                          {"product_type", "supplies"},
                                          {"quantity", 10},
                                          {"unit", "bags"}}));
  data::NewSale sale;
  // Unlike Db::sell, this sale is given no crop cycle, so neither the item nor the sale leads back
  // to a harvest.
  sale.inventory_id = bought["id"].get<std::string>();
  sale.quantity = 1;
  sale.unit_price = 5;
  sale.unit = "bags";
  sale.quality_grade = "standard";
  sale.packaging_type = "bags";
  sale.sale_date = "2025-07-01";
  sale.customer_name = "Neighbour";
  sale.payment_terms = "immediate";
  const std::string alone = data::record_sale(db.service, db.farm_id, sale)["id"];
  const ordered_json single = data::trace_sale(db.service, alone);
  EXPECT_EQ(single["item"]["product_name"], "Seed maize");
  EXPECT_TRUE(single["trace"].is_null());
  EXPECT_TRUE(single["cycle"].is_null());

  // error_of returns an empty string when nothing is thrown, so a lookup that wrongly succeeded
  // would fail these comparisons too.
  EXPECT_EQ(error_of([&] { data::trace_sale(db.service, "gone"); }), "Sale not found");
  EXPECT_EQ(error_of([&] { data::trace_batch(db.service, "gone"); }), "Harvest batch not found");
  ipc::Reply reply = db.dispatcher.dispatch("plugin:data|traceSale", {{"saleId", db.kofi}});
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value["trace"]["batch"]["batch_number"], "TOM-20250610-001");
}

TEST(Trace, ListsACyclesBatchesNewestFirst) {
  Db db;
  data::Harvest later;
  later.quantity = 30;
  later.unit = "kg";
  later.harvest_date = "2025-06-20";
  // Creates the batch alone, without the harvest processing that puts goods into stock, which is
  // why its count of stock items is 0 below.
  data::create_harvest_batch(db.service, db.cycle["id"], "TOM-20250620-001", later);
  const ordered_json batches = data::list_cycle_batches(db.service, db.cycle["id"]);
  ASSERT_EQ(batches.size(), 2u);
  // The batch of 20 June comes before that of 10 June although both belong to the same cycle.
  EXPECT_EQ(batches[0]["batch_number"], "TOM-20250620-001");
  EXPECT_EQ(batches[0]["stock_items"], 0);
  EXPECT_EQ(batches[1]["id"], db.batch_id);
  EXPECT_EQ(batches[1]["stock_items"], 1);
  // A batch not yet in stock says so.
  EXPECT_TRUE(mentions(data::trace_batch(db.service, batches[0]["id"])["warnings"],
                       "Nothing from this batch has been taken into stock."));
}

}  // namespace
