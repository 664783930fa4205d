// The sales screen's paged list on a real database: the same rows and order as the full list,
// the screen's search and status filters, the cards' figures over every sale of the farm, paging
// and refused arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "data/data_api.h"
#include "data/sales/sales.h"
#include "data/sales/sales_page.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Quantity and unit price are fixed at 1, so total_value is whatever $4 says and is not derived
// from them. $12 fills both created_at and updated_at.
constexpr char kInsertSaleSql[] =
    "INSERT INTO sales (id, crop_cycle_id, farm_id, inventory_id, quantity, unit, unit_price, "
    "total_value, quality_grade, packaging_type, sale_date, customer_name, payment_terms, "
    "payment_status, delivery_status, discount_amount, tax_amount, final_amount, notes, "
    "created_at, updated_at) VALUES ($1, 'c', $2, $3, 1, 'kg', 1, $4, 'standard', 'bulk', "
    "'2026-03-01', $5, 'immediate', $6, $7, $8, $9, $10, $11, $12, $12)";

// One row of test data. The fields that need null or text in a number's place are json, the rest
// plain strings. Field order here differs from the SQL parameter order, so the binding names each
// field.
struct Sale {
  const char* id;
  const char* farm;
  json item;  // inventory id or null
  const char* customer;
  json notes;
  const char* payment;
  const char* delivery;
  // A final_amount of null or 0 makes the screen work out total - discount + tax instead, while
  // other stored values are used as they are.
  json total, discount, tax, final_amount;
  const char* created_at;
};

// Farm 'f' (and 'g', whose sale must never show) with sales whose amounts take every path of
// the amount the screen shows.
struct Db : testing_support::DataDb {
  // The farm, crop cycle and inventory rows are written before the sales that refer to them by id.
  Db() {
    auto lease = service.getDatabase();
    testing_support::seed_crop_cycle(*lease);
    data::register_data_api(dispatcher, service);
    execute(
        "INSERT INTO farms (id, name, owner_id, created_at, updated_at) "
        "VALUES ('g', 'G', 'u', '2024-01-01', '2024-01-01')");
    execute(
        "INSERT INTO inventory (id, farm_id, product_name, product_type, unit, quantity, "
        "created_at, updated_at) VALUES ('yam', 'f', 'Yam Tubers', 'finished_goods', 'kg', 5, "
        "'2024-01-01', '2024-01-01'), ('gari', 'f', 'Gari', 'finished_goods', 'kg', 5, "
        "'2024-01-01', '2024-01-01')");
    // Rows are in ascending created_at, so the newest-first list shows them roughly reversed. The
    // amounts shown are 258.75 as stored, 94.5 worked out from 100 - 10 + 4.5 for the stored 0, 0
    // worked out from 250 - 250 + 0 for the null, 2.5 as stored, and 0 for the text.
    const Sale sales[] = {
        {"3f2a9c1e-0000-4000-8000-000000000001", "f", "yam", "Kwame Mensah", nullptr, "paid",
         "delivered", 250, 25, 33.75, 258.75, "2026-01-01T08:00:00.000Z"},
        {"aaaa0001-0000-4000-8000-000000000002", "f", nullptr, "ÉLODIE Ćwik", "Wholesale run",
         "pending", "in_transit", 100, 10, 4.5, 0, "2026-01-02T08:00:00.000Z"},
        // Two sales of one instant: they come in the farm index's order, as in the full list.
        {"bbbb0002-0000-4000-8000-000000000003", "f", "gari", "Ama Boateng", nullptr, "partial",
         "pending", 250, 250, 0, nullptr, "2026-01-03T08:00:00.000Z"},
        {"cccc0003-0000-4000-8000-000000000004", "f", nullptr, "Kofi", "paid in full", "overdue",
         "cancelled", 1, 0, 0, 2.5, "2026-01-03T08:00:00.000Z"},
        // Text where a number belongs reads as an amount of 0, as the page reads it.
        {"dddd0004-0000-4000-8000-000000000005", "f", nullptr, "Yaw", nullptr, "paid", "pending", 7,
         0, 0, "n/a", "2026-01-04T08:00:00.000Z"},
        {"eeee0005-0000-4000-8000-000000000006", "g", nullptr, "Other farm", nullptr, "paid",
         "pending", 999, 0, 0, 999, "2026-01-05T08:00:00.000Z"},
    };
    for (const Sale& sale : sales) {
      // The array position is the parameter number, so this order must follow $1 to $12 in
      // kInsertSaleSql.
      execute(kInsertSaleSql, json::array({sale.id, sale.farm, sale.item, sale.total, sale.customer,
                                           sale.payment, sale.delivery, sale.discount, sale.tax,
                                           sale.final_amount, sale.notes, sale.created_at}));
    }
  }

  // Lists farm 'f' with an empty search unless args replaces either key; update() overwrites
  // existing keys and adds new ones such as payment or limit. A refusal is recorded as a test
  // failure, so calls expected to fail must go to the dispatcher directly.
  ordered_json page(json args) {
    json call = {{"farmId", "f"}, {"search", ""}};
    call.update(args);
    ipc::Reply reply = dispatcher.dispatch("plugin:data|listSalesPage", call);
    EXPECT_TRUE(reply.ok) << call.dump() << ": " << reply.error;
    return reply.value;
  }

  // Customer names are unique in the test data, so they identify the sales and show their order in
  // a readable failure message.
  static std::vector<std::string> customers(const ordered_json& page) {
    std::vector<std::string> names;
    for (const auto& row : page["rows"]) names.push_back(row["customer_name"]);
    return names;
  }

  // Being a member of the derived struct, it is destroyed before the base that holds the service
  // its handlers were registered with.
  ipc::Dispatcher dispatcher;
};

TEST(SalesPage, RowsAreTheFullListsRowsInItsOrder) {
  Db db;
  // The full list is the reference: the page is compared with it rather than with values written
  // out here.
  const ordered_json full = data::get_sales_by_farm(db.service, "f");
  ASSERT_EQ(full.size(), 5u);
  const ordered_json page = db.page(json::object());
  // Both sides are ordered_json, whose comparison also notices a different key order.
  EXPECT_EQ(page["rows"], full);  // same columns, values, key order and row order
  EXPECT_EQ(page["total"], 5);
  // Row 3 is the sale of "ÉLODIE Ćwik", which has no inventory item and must still be listed, with
  // a null name.
  EXPECT_TRUE(page["rows"][3]["product_name"].is_null());
}

TEST(SalesPage, SearchAndFiltersKeepWhatTheScreenKeeps) {
  Db db;
  using Names = std::vector<std::string>;
  // Newest first. Kofi and Ama Boateng share one created_at, and Kofi, the later row, comes first.
  const Names all = {"Yaw", "Kofi", "Ama Boateng", "ÉLODIE Ćwik", "Kwame Mensah"};
  struct Case {
    json args;
    Names expected;
  };
  // Search ignores case, accented letters included, and looks at the customer, product name, notes
  // and an invoice label made of "INV-" and the start of the sale id. This is why "inv-" alone
  // matches all five. A status of "all" means no filter, but an empty status is compared as a
  // value and matches nothing.
  const Case cases[] = {
      {{{"search", "   "}}, all},
      {{{"search", "\u00a0\t"}}, all},  // blank to the page's trim() as well
      {{{"payment", "all"}, {"delivery", "all"}}, all},
      {{{"search", "INV-3F2A"}}, {"Kwame Mensah"}},
      {{{"search", "inv-3f2a9c1e"}}, {"Kwame Mensah"}},
      {{{"search", "élodie ćw"}}, {"ÉLODIE Ćwik"}},
      {{{"search", "WHOLESALE"}}, {"ÉLODIE Ćwik"}},
      {{{"search", "yam"}}, {"Kwame Mensah"}},  // product name; not "Yaw"
      {{{"search", "gari"}}, {"Ama Boateng"}},
      {{{"search", "paid"}}, {"Kofi"}},  // notes, not the status
      {{{"search", " mensah"}}, {"Kwame Mensah"}},
      {{{"search", "mensah "}}, {}},  // not trimmed once it is not blank
      {{{"search", "inv-"}}, all},
      {{{"payment", "paid"}}, {"Yaw", "Kwame Mensah"}},
      {{{"delivery", "in_transit"}}, {"ÉLODIE Ćwik"}},
      {{{"payment", "paid"}, {"delivery", "pending"}}, {"Yaw"}},
      {{{"search", "a"}, {"payment", "partial"}}, {"Ama Boateng"}},
      {{{"payment", ""}}, {}},
      {{{"search", "nobody"}}, {}},
  };
  for (const auto& [args, expected] : cases) {
    const ordered_json page = db.page(args);
    EXPECT_EQ(Db::customers(page), expected) << args.dump();
    // No limit is passed and at most five sales match, so the number of rows and the total must
    // agree.
    EXPECT_EQ(page["total"], expected.size()) << args.dump();
  }
}

TEST(SalesPage, CardsCountEverySaleOfTheFarmWhateverIsListed) {
  Db db;
  // 258.75 + (100 - 10 + 4.5) + (250 - 250 + 0) + 2.5 + 0; only "paid" is collected.
  const json expected = {
      {"total", 355.75}, {"collected", 258.75}, {"unpaid", 97.0}, {"overdue", 0.0}, {"count", 5}};
  // The second set of arguments lists one sale and the third none, yet the summary must stay the
  // same.
  for (const json& args : {json::object(), json{{"search", "kofi"}, {"payment", "overdue"}},
                           json{{"search", "nobody"}}}) {
    // Converting to json sorts the keys, so key order does not matter here. Exact equality holds
    // because the amounts are multiples of 0.25, which a double stores without error.
    EXPECT_EQ(json(db.page(args)["summary"]), expected) << args.dump();
  }
  // A farm without sales gets zeros and an empty array, not nulls.
  const ordered_json empty = db.page({{"farmId", "nowhere"}});
  EXPECT_EQ(
      json(empty["summary"]),
      json({{"total", 0.0}, {"collected", 0.0}, {"unpaid", 0.0}, {"overdue", 0.0}, {"count", 0}}));
  EXPECT_EQ(empty["rows"], json::array());
  EXPECT_EQ(empty["total"], 0);
}

TEST(SalesPage, PagesFollowEachOtherWithoutGapsOrRepeats) {
  Db db;
  std::vector<std::string> read;
  // Offsets 0, 2 and 4 read 2, 2 and 1 rows. The two sales of one instant are at positions 1 and
  // 2, on either side of the first page break, so an unstable order between them could repeat one
  // and lose the other.
  for (int offset = 0; offset < 6; offset += 2) {
    const ordered_json page = db.page({{"offset", offset}, {"limit", 2}});
    EXPECT_EQ(page["total"], 5);
    EXPECT_LE(page["rows"].size(), 2u);
    for (const auto& row : page["rows"]) read.push_back(row["id"]);
  }
  std::vector<std::string> full;
  for (const auto& row : data::get_sales_by_farm(db.service, "f")) full.push_back(row["id"]);
  EXPECT_EQ(read, full);

  // An offset past the end gives no rows, but the total still counts the two paid sales.
  const ordered_json beyond = db.page({{"offset", 50}, {"payment", "paid"}});
  EXPECT_EQ(beyond["rows"], json::array());
  EXPECT_EQ(beyond["total"], 2);
}

TEST(SalesPage, RefusesBadArgumentsWithTheirName) {
  Db db;
  struct Case {
    json args;
    const char* names;
  };
  // Each call has one fault, so the name in the error can come from that argument alone. The first
  // leaves out search, which is required.
  const Case cases[] = {
      {{{"farmId", "f"}}, "search"},
      {{{"farmId", "f"}, {"search", 3}}, "search"},
      {{{"farmId", "f"}, {"search", ""}, {"payment", 1}}, "payment"},
      {{{"farmId", "f"}, {"search", ""}, {"limit", 501}}, "limit"},
      {{{"farmId", "f"}, {"search", ""}, {"offset", -2}}, "offset"},
  };
  for (const auto& [args, name] : cases) {
    // Sent without page(), which would fill in the missing search and expect success.
    ipc::Reply reply = db.dispatcher.dispatch("plugin:data|listSalesPage", args);
    EXPECT_FALSE(reply.ok) << args.dump();
    EXPECT_NE(reply.error.find(name), std::string::npos) << reply.error;
  }
}

}  // namespace
