// The inventory screen's paged list on a real database: the full list's rows and order, the
// screen's search and filters, the cards' figures and stock alerts over every item of the farm,
// and paging that neither repeats nor skips an item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "data/data_api.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Farm 'f' (and 'g', whose item must never show or count).
struct Db : testing_support::DataDb {
  Db() {
    auto lease = service.getDatabase();
    testing_support::seed_crop_cycle(*lease);
    data::register_data_api(dispatcher, service);
    execute(
        "INSERT INTO farms (id, name, owner_id, created_at, updated_at) "
        "VALUES ('g', 'G', 'u', '2024-01-01', '2024-01-01')");
    // id, farm, name, category, status, supplier, location, total_value, created_at
    const std::vector<json> items = {
        {"a", "f", "Maize Seed", "Inputs", "in_stock", "Agro Ltd", "Shed", 100, "2026-01-01"},
        {"b", "f", "Fertiliser", "inputs", "low_stock", nullptr, "Barn", 40.5, "2026-01-02"},
        {"c", "f", "Gari", nullptr, "out_of_stock", "Élodie Ćwik", nullptr, "n/a", "2026-01-03"},
        // Two items of one instant: the full list gives the later stored first (its index order).
        {"d", "f", "Yam", "produce", "low_stock", nullptr, "Cold room", nullptr, "2026-01-04"},
        {"e", "f", "Cassava", "produce", "low_stock", nullptr, nullptr, 10, "2026-01-04"},
        {"x", "g", "Maize Seed", "Inputs", "low_stock", nullptr, nullptr, 999, "2026-01-05"},
    };
    for (const json& item : items) {
      execute(
          "INSERT INTO inventory (id, farm_id, product_name, product_type, unit, quantity, "
          "category, status, supplier, location, total_value, created_at, updated_at) "
          "VALUES ($1, $2, $3, 'supplies', 'kg', 5, $4, $5, $6, $7, $8, $9, $9)",
          item);
    }
  }

  ordered_json page(const json& args) {
    json call = args;
    call["farmId"] = "f";
    ipc::Reply reply = dispatcher.dispatch("plugin:data|listInventoryPage", call);
    EXPECT_TRUE(reply.ok) << reply.error;
    return reply.value;
  }

  static std::vector<std::string> ids(const ordered_json& page) {
    std::vector<std::string> out;
    for (const auto& row : page["rows"]) out.push_back(row["id"]);
    return out;
  }

  ipc::Dispatcher dispatcher;
};

TEST(InventoryPage, TheFullListsRowsAndOrderAndTheFarmsFigures) {
  Db db;
  const ordered_json all = db.page(json::object());
  // getInventoryByFarm's rows, same columns and order.
  ipc::Reply full = db.dispatcher.dispatch("plugin:data|getInventoryByFarm", {{"farmId", "f"}});
  ASSERT_TRUE(full.ok);
  EXPECT_EQ(all["rows"], full.value);
  EXPECT_EQ(Db::ids(all), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
  EXPECT_EQ(all["total"], 5);

  const ordered_json& figures = all["summary"];
  EXPECT_EQ(figures["totalItems"], 5);
  EXPECT_DOUBLE_EQ(figures["totalValue"].get<double>(), 150.5);  // text counts as nothing
  EXPECT_EQ(figures["lowStock"], 4);
  EXPECT_EQ(figures["attention"], 4);
  EXPECT_EQ(figures["categories"], 4);  // Inputs, inputs, produce and none
  std::vector<std::string> alerts;
  for (const auto& item : figures["alerts"]) alerts.push_back(item["id"]);
  EXPECT_EQ(alerts, (std::vector<std::string>{"e", "d", "c"}));
  EXPECT_EQ(figures["alerts"][0]["product_name"], "Cassava");
}

TEST(InventoryPage, SearchAndFiltersKeepWhatTheScreenWouldWhileTheFiguresStay) {
  Db db;
  struct Case {
    json args;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {{{"search", "MAIZE"}}, {"a"}},          // name, any case
      {{{"search", "agro"}}, {"a"}},           // supplier
      {{{"search", "cold"}}, {"d"}},           // location
      {{{"search", "élodie"}}, {"c"}},         // beyond ASCII
      {{{"search", " yam"}}, {}},              // not trimmed
      {{{"category", "INPUTS"}}, {"b", "a"}},  // category ignoring case
      {{{"category", "all"}, {"status", "low_stock"}}, {"e", "d", "b"}},
      {{{"category", "produce"}, {"status", "low_stock"}, {"search", "cas"}}, {"e"}},
      {{{"search", ""}, {"category", "all"}, {"status", "all"}}, {"e", "d", "c", "b", "a"}},
  };
  for (const Case& test : cases) {
    const ordered_json page = db.page(test.args);
    EXPECT_EQ(Db::ids(page), test.kept) << test.args.dump();
    EXPECT_EQ(page["total"], test.kept.size()) << test.args.dump();
    EXPECT_EQ(page["summary"]["totalItems"], 5) << test.args.dump();
  }
}

TEST(InventoryPage, PagesNeitherRepeatNorSkipAndBadPagesAreRefused) {
  Db db;
  std::vector<std::string> read;
  for (int offset = 0; offset < 5; offset += 2) {
    for (const std::string& id : Db::ids(db.page({{"offset", offset}, {"limit", 2}}))) {
      read.push_back(id);
    }
  }
  EXPECT_EQ(read, (std::vector<std::string>{"e", "d", "c", "b", "a"}));
  for (const json& bad :
       {json{{"limit", 0}}, json{{"limit", 501}}, json{{"offset", -1}}, json{{"offset", 1.5}}}) {
    json args = bad;
    args["farmId"] = "f";
    EXPECT_FALSE(db.dispatcher.dispatch("plugin:data|listInventoryPage", args).ok) << bad.dump();
  }
  EXPECT_FALSE(db.dispatcher.dispatch("plugin:data|listInventoryPage", json::object()).ok);
}

}  // namespace
