// Invoicing on a real database: invoice numbers per farm and year that survive deletes and the
// upgrade that numbers older sales, due dates from payment terms, payments against a sale and
// what is owed by age.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/farms/invoicing.h"
#include "data/farms/settings.h"
#include "data/sales/customers.h"
#include "data/sales/due_dates.h"
#include "data/sales/sale_payments.h"
#include "data/sales/sales.h"
#include "data/sales/sales_page.h"
#include "data/sales/unpaid_sales.h"
#include "schema/invoicing_upgrade.h"
#include "schema/upgrade.h"
#include "schema/upgrade_progress.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing_support::error_of;

// Farms 'f' (crop cycle 'c') and 'g'.
struct Db : testing_support::DataDb {
  // Seeding gives farm 'f', its user 'u' and crop cycle 'c'; only 'g' is added here. The lease is
  // a local of the constructor, so it has been given up before a test makes its first call through
  // the service.
  Db() {
    auto lease = service.getDatabase();
    testing_support::seed_crop_cycle(*lease);
    lease->execute(
        "INSERT INTO farms (id, name, owner_id, created_at, updated_at) "
        "VALUES ('g', 'G', 'u', 'x', 'x')");
  }
  // The defaults make a sale of 10 x 10 = 100.00, due on its own day. Many tests state balances
  // worked out from that 100, so a change to quantity, price or terms here changes their expected
  // numbers too.
  static json sale(json fields = json::object()) {
    json record = {{"quantity", 10},
                   {"unit", "kg"},
                   {"unit_price", 10},
                   {"quality_grade", "standard"},
                   {"packaging_type", "bulk"},
                   {"sale_date", "2026-03-01"},
                   {"customer_name", "Ama Mensah"},
                   {"payment_terms", "immediate"}};
    // Keys in fields replace the default of the same name and new keys, such as customer_id, are
    // added, so a test names only what it cares about.
    record.update(fields);
    return record;
  }
  ordered_json create(const std::string& farm, json fields = json::object()) {
    return data::create_sale_record(service, farm, data::new_sale_from_json(sale(fields)));
  }
  std::string number(const std::string& farm, json fields = json::object()) {
    return create(farm, std::move(fields))["invoice_number"];
  }
};

// The steps build on each other: each expected number depends on the sales made above it in the
// same database.
TEST(Invoicing, NumbersRunPerFarmAndYearAndAreNeverReused) {
  Db db;
  EXPECT_EQ(db.number("f"), "INV-2026-0001");
  const ordered_json second = db.create("f");
  EXPECT_EQ(second["invoice_number"], "INV-2026-0002");
  // This removes the highest number in use. Counting on from the largest number still stored would
  // hand out 0002 again, so the 0003 expected next shows that the count is kept apart from the
  // sales.
  db.execute("DELETE FROM sales WHERE id = $1", json::array({second["id"]}));
  EXPECT_EQ(db.number("f"), "INV-2026-0003") << "a deleted sale's number stays used";
  // The year comes from the sale date, not from the day the sale is entered, and each year starts
  // at 0001.
  EXPECT_EQ(db.number("f", {{"sale_date", "2025-12-31"}}), "INV-2025-0001");
  EXPECT_EQ(db.number("g"), "INV-2026-0001") << "each farm counts on its own";

  db.execute(
      "INSERT INTO farm_invoicing (farm_id, invoice_prefix, updated_at) VALUES ('f', 'PF', 'x')");
  // A new prefix does not restart the count: 'f' has used 1 to 3 for 2026, and the 2025 sale took
  // nothing from that year.
  EXPECT_EQ(db.number("f"), "PF-2026-0004");
  db.execute("UPDATE farm_invoicing SET invoice_prefix = '' WHERE farm_id = 'f'");
  // An empty prefix takes its dash with it, giving "2026-0005" rather than "-2026-0005".
  EXPECT_EQ(db.number("f"), "2026-0005");

  // A number already held (typed in or imported) is skipped, and the store refuses a duplicate.
  db.execute(
      "UPDATE sales SET invoice_number = 'INV-2026-0002' WHERE invoice_number = 'INV-2026-0001' "
      "AND farm_id = 'g'");
  // The counter of 'g' stands at 1, so 0002 would be next, but the renamed sale holds it. Farm 'f'
  // already has an INV-2026-0003 of its own, so a number has to be unique within a farm only.
  EXPECT_EQ(db.number("g"), "INV-2026-0003");
  EXPECT_ANY_THROW(
      db.execute("UPDATE sales SET invoice_number = 'INV-2026-0003' WHERE farm_id = 'g' AND "
                 "invoice_number = 'INV-2026-0002'"));
}

TEST(Invoicing, UpgradeNumbersOlderSalesOnceInSaleDateOrder) {
  Db db;
  db.number("f");  // the service is up and the tables exist
  db.execute("DELETE FROM sales");
  // Deleting sales does not give their numbers back, so the counter is cleared as well. Otherwise
  // the upgrade would start from the number used just above.
  db.execute("DELETE FROM invoice_counters");
  // The ids are deliberately out of date order. For 2026 the order is s2, s4, s1, with s2 and s4
  // sharing a day and expected in id order, while s3 falls in 2025 and so opens that year's count.
  const std::vector<std::pair<std::string, std::string>> older = {
      {"s1", "2026-05-02"}, {"s2", "2026-01-15"}, {"s3", "2025-07-01"}, {"s4", "2026-01-15"}};
  for (const auto& [id, day] : older) {
    // The rows are written straight to the table without a number, due date or customer id, since
    // a sale made through create() would already have them.
    db.execute(
        "INSERT INTO sales (id, farm_id, quantity, unit, unit_price, total_value, quality_grade, "
        "packaging_type, sale_date, customer_name, payment_terms, final_amount) VALUES ($1, 'f', "
        "1, 'kg', 5, 5, 'standard', 'bulk', $2, 'Kofi', 'net_30', 5)",
        json::array({id, day}));
  }
  // An empty number has to be filled in just like a NULL one, and the spaces around the name must
  // not end up in the customer's name.
  db.execute("UPDATE sales SET invoice_number = '', customer_name = ' Ama ' WHERE id = 's4'");
  db.execute("DROP TABLE customers");  // as before customers were kept
  {
    // The block ends the lease before the checks below read through db again.
    auto lease = db.service.getDatabase();
    schema::apply_invoicing_upgrade(*lease);
    schema::apply_invoicing_upgrade(*lease);  // a second start changes nothing
  }
  // All four are on net_30, so each due date is the sale date plus 30 days: May 2 gives June 1 and
  // January 15 gives February 14.
  const json numbers = db.select("SELECT id, invoice_number, due_date FROM sales ORDER BY id");
  EXPECT_EQ(numbers, json::parse(R"([
    {"id": "s1", "invoice_number": "INV-2026-0003", "due_date": "2026-06-01"},
    {"id": "s2", "invoice_number": "INV-2026-0001", "due_date": "2026-02-14"},
    {"id": "s3", "invoice_number": "INV-2025-0001", "due_date": "2025-07-31"},
    {"id": "s4", "invoice_number": "INV-2026-0002", "due_date": "2026-02-14"}])"));
  // The upgrade must leave the counter at the last number it gave, here 3, or this sale would
  // collide with s1.
  EXPECT_EQ(db.number("f", {{"customer_name", "Kofi"}}), "INV-2026-0004");
  // Kofi's four are s1, s2, s3 and the sale just made. None of them has a contact, so name and
  // contact agree and they share one customer.
  EXPECT_EQ(db.select("SELECT c.name, COUNT(*) AS sales FROM sales s JOIN customers c ON c.id = "
                      "s.customer_id GROUP BY c.id ORDER BY c.name"),
            json::parse(R"([{"name": "Ama", "sales": 1}, {"name": "Kofi", "sales": 4}])"))
      << "one customer per name and contact, the new sale joining Kofi";
}

// A file from before invoices: the upgrade fills in every sale's number, due date and customer,
// which nobody changed, so the change log (whose triggers come later) stays empty.
TEST(Invoicing, FillingInOlderSalesIsNoChangeOfTheSignedInAccount) {
  Db db;
  db.number("f");
  db.execute("DELETE FROM sales");
  db.execute("DELETE FROM invoice_counters");
  // $1 serves as both id and customer name, so the three sales need three customers even though
  // they share the contact '024'.
  for (const char* id : {"s1", "s2", "s3"}) {
    db.execute(
        "INSERT INTO sales (id, farm_id, quantity, unit, unit_price, total_value, quality_grade, "
        "packaging_type, sale_date, customer_name, customer_contact, payment_terms, final_amount) "
        "VALUES ($1, 'f', 1, 'kg', 5, 5, 'standard', 'bulk', '2026-02-01', $1, '024', 'net_7', 5)",
        json::array({id}));
  }
  for (const char* event : {"created", "updated", "deleted"}) {
    db.execute(std::string("DROP TRIGGER change_log_sales_") + event);
  }
  db.execute("DROP TABLE customers");
  // The log is emptied after the inserts and deletes above, which ran while the triggers were
  // still in place. Whatever is in it later comes from the upgrade or from the update at the end.
  db.execute("DELETE FROM change_log");
  // As the file was before the invoicing step and every step after it.
  db.execute("DELETE FROM _ploverly_schema_steps WHERE version >= 25");
  {
    auto lease = db.service.getDatabase();
    schema::UpgradeProgress progress;
    schema::upgrade_schema(*lease, progress);
  }
  // A row is counted if even one of the three values is missing, so zero means that every sale got
  // all of them.
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM sales WHERE invoice_number IS NULL OR due_date "
                      "IS NULL OR customer_id IS NULL"),
            json::parse(R"([{"n": 0}])"));
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM change_log"), json::parse(R"([{"n": 0}])"));
  // An empty log alone would also be seen if the triggers had never been put back. One ordinary
  // edit that leaves exactly one entry rules that out.
  db.execute("UPDATE sales SET notes = 'checked' WHERE id = 's1'");
  EXPECT_EQ(db.select("SELECT record_id, action FROM change_log"),
            ordered_json::parse(R"([{"record_id": "s1", "action": "updated"}])"))
      << "the triggers are back for the account's own changes";
}

TEST(Invoicing, SalesFindOrMakeTheirCustomerAndTheStatementAddsUp) {
  Db db;
  // A sale without a customer_id is matched on its trimmed name and its contact together: the
  // second joins the first despite the spaces, while the third has the same name but another
  // contact and gets a customer of its own.
  const ordered_json first = db.create("f", {{"customer_contact", "024"}});
  const ordered_json second =
      db.create("f", {{"customer_name", " Ama Mensah "}, {"customer_contact", "024"}});
  const ordered_json other = db.create("f", {{"customer_contact", "055"}});
  EXPECT_TRUE(first["customer_id"].is_string());
  EXPECT_EQ(second["customer_id"], first["customer_id"]);
  EXPECT_NE(other["customer_id"], first["customer_id"]);
  EXPECT_EQ(second["customer_name"], " Ama Mensah ") << "the sale keeps its own copy";

  const ordered_json shop =
      data::save_customer(db.service, "f", {{"name", "  Shop  "}, {"tax_number", "T-1"}});
  EXPECT_EQ(shop["name"], "Shop");
  // A given customer_id decides the link by itself: "Shop Ltd" matches no customer name, yet the
  // sale goes to Shop and no further customer is made, as the count of three below confirms.
  const ordered_json chosen =
      db.create("f", {{"customer_id", shop["id"]}, {"customer_name", "Shop Ltd"}});
  EXPECT_EQ(chosen["customer_id"], shop["id"]);
  // A customer of another farm is refused with the same words as one that does not exist, both
  // when a sale names it and when a save tries to change it by id.
  const ordered_json elsewhere = data::save_customer(db.service, "g", {{"name", "G's buyer"}});
  EXPECT_EQ(error_of([&] {
              db.create("f", {{"customer_id", elsewhere["id"]}});
            }),
            "Customer not found");
  EXPECT_EQ(error_of([&] {
              data::save_customer(db.service, "f", {{"name", " "}});
            }),
            "Customer name is required");
  EXPECT_EQ(error_of([&] {
              data::save_customer(db.service, "f", {{"id", elsewhere["id"]}, {"name", "x"}});
            }),
            "Customer not found");

  data::record_sale_payment(db.service, first["id"], {{"amount", 30}, {"date", "2026-03-02"}});
  // This sale belongs to the same customer as the first two, so it would raise the totals by 100
  // if cancelled sales were counted.
  const ordered_json cancelled = db.create("f", {{"customer_contact", "024"}});
  db.execute("UPDATE sales SET status = 'cancelled' WHERE id = $1", json::array({cancelled["id"]}));
  const ordered_json statement = data::get_customer_statement(db.service, first["customer_id"]);
  EXPECT_EQ(statement["sales"].size(), 3u) << "a cancelled sale is listed but owes nothing";
  EXPECT_EQ(statement["sales"][2]["balance"], 0);
  // Two live sales of 100 less the payment of 30 leave 170. Turning the totals into plain json
  // drops their key order, so they are compared by name and value only.
  EXPECT_EQ(json(statement["totals"]),
            json::parse(R"({"invoiced": 200.0, "paid": 30.0, "balance": 170.0})"));
  EXPECT_EQ(statement["sales"][0]["balance"], 70.0);

  const ordered_json found = data::list_customers(db.service, "f", std::string("055"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["id"], other["customer_id"]);
  // The three are Ama Mensah with 024, Ama Mensah with 055 and Shop. The buyer of 'g' is not
  // listed, and the refused saves left nothing behind.
  EXPECT_EQ(data::list_customers(db.service, "f", std::nullopt).size(), 3u);
  // The list has to agree with the statement: 170 again, without the cancelled sale.
  EXPECT_EQ(data::list_customers(db.service, "f", std::string("024"))[0]["balance"], 170.0);
}

TEST(Invoicing, DueDateFollowsThePaymentTerms) {
  struct Case {
    const char* sale_date;
    const char* terms;
    // Empty when the sale date cannot be read, in which case there is no due date at all.
    std::optional<std::string> due;
  };
  // Terms are counted in days, not months: 30 days from January 31, 2026 is March 2, and 60 days
  // from February 1, 2024 is April 1 because of the leap day. Unknown terms fall due on the sale
  // day. A day that does not exist, or another date format, gives no due date.
  const Case cases[] = {
      {"2026-03-01", "immediate", "2026-03-01"}, {"2026-03-01", "net_7", "2026-03-08"},
      {"2026-12-20", "net_15", "2027-01-04"},    {"2026-01-31", "net_30", "2026-03-02"},
      {"2024-02-01", "net_60", "2024-04-01"},    {"2026-03-01", "on account", "2026-03-01"},
      {"2026-02-30", "net_7", std::nullopt},     {"01/03/2026", "net_7", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(data::due_date_for(c.sale_date, c.terms), c.due) << c.sale_date << " " << c.terms;
  }
  Db db;
  // The same rule has to reach the stored sale: March 1 plus 15 days.
  EXPECT_EQ(db.create("f", {{"payment_terms", "net_15"}})["due_date"], "2026-03-16");
}

TEST(Invoicing, PaymentsMoveTheStatusAndNeverExceedTheBalance) {
  Db db;
  const std::string sale = db.create("f")["id"];  // 100.00
  // Each payment goes to the one sale, so the balance runs down through the test: 100, then 60,
  // then 0.
  const auto pay = [&](json payment) {
    return data::record_sale_payment(db.service, sale, payment);
  };
  const ordered_json first = pay({{"amount", 40}, {"date", "2026-03-05"}, {"method", "cash"}});
  EXPECT_EQ(first["payment_status"], "partial");
  // What comes back is the sale with its new status, not the payment.
  EXPECT_EQ(first["id"], sale);

  // All of these are tried while 60.00 is owed. 60.01 is one cent too much, and a number sent as
  // text is refused rather than converted.
  const std::pair<json, std::string> refused[] = {
      {{{"amount", 60.01}, {"date", "2026-03-06"}}, "Payment is more than the balance due (60.00)"},
      {{{"amount", 0}, {"date", "2026-03-06"}}, "Please enter a payment amount greater than 0"},
      {{{"amount", -5}, {"date", "2026-03-06"}}, "Please enter a payment amount greater than 0"},
      {{{"amount", "10"}, {"date", "2026-03-06"}}, "invalid value for amount: expected a number"},
      {{{"amount", 10}}, "Payment date is required"},
      {{{"amount", 10}, {"date", "2026-02-30"}}, "invalid value for date"},
      {{{"amount", 10}, {"date", "2026-03-06"}, {"payer", "x"}}, "unknown field"},
  };
  // The words only need to occur somewhere in the error. The second call to pay() runs only when
  // the check fails, to show what was actually said.
  for (const auto& [payment, words] : refused) {
    EXPECT_NE(error_of([&] { pay(payment); }).find(words), std::string::npos)
        << payment.dump() << ": " << error_of([&] { pay(payment); });
  }
  // Only the payment of 40 is stored, so a refusal leaves no row behind.
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM sale_payments")[0]["n"], 1);

  // Exactly the balance is accepted and settles the sale. The date lies before that of the first
  // payment, so order by day and order of entry differ in the list read below.
  EXPECT_EQ(pay({{"amount", 60}, {"date", "2026-03-04"}, {"note", "rest"}})["payment_status"],
            "paid");
  EXPECT_EQ(error_of([&] {
              pay({{"amount", 0.01}, {"date", "2026-03-07"}});
            }),
            "This sale is already paid in full");
  const ordered_json listed = data::list_sale_payments(db.service, sale);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["payment_date"], "2026-03-04") << "payments come by day";
  EXPECT_EQ(listed[1]["method"], "cash");
  EXPECT_ANY_THROW(
      data::record_sale_payment(db.service, "nope", {{"amount", 1}, {"date", "2026-03-01"}}));

  // Cards sum payments; a sale marked paid before payments existed counts as paid in full.
  const std::string part = db.create("f", {{"unit_price", 5}})["id"];    // 50.00
  // Its price is 3 x 10, and it never gets a payment row; only its status is set further down.
  const std::string marked = db.create("f", {{"unit_price", 3}})["id"];  // 30.00
  db.create("f", {{"unit_price", 2}, {"sale_date", "2026-01-01"}});      // 20.00, unpaid
  data::record_sale_payment(db.service, part, {{"amount", 12.5}, {"date", "2026-03-02"}});
  data::update_sale_payment_status(db.service, marked, "paid");
  // With no payment rows the sum paid is 0, so going by payments alone this sale would still owe
  // 30. Its status has to count too.
  EXPECT_EQ(
      error_of([&] {
        data::record_sale_payment(db.service, marked, {{"amount", 1}, {"date", "2026-03-02"}});
      }),
      "This sale is already paid in full");
  // The day is passed in, so what is overdue does not depend on when the test runs.
  const auto page = [&](const std::string& today, std::optional<std::string> payment) {
    return data::list_sales_page(db.service, {.farm_id = "f",
                                              .search = "",
                                              .payment = std::move(payment),
                                              .delivery = std::nullopt,
                                              .today = today,
                                              .page = {}});
  };
  // Total is 100 + 50 + 30 + 20. Collected is 100 + 12.5 + the 30 marked paid. The 57.5 left is
  // 37.5 on the part-paid sale and 20 on the January one, both past due by March 10.
  const ordered_json summary = page("2026-03-10", std::nullopt)["summary"];
  EXPECT_DOUBLE_EQ(summary["total"].get<double>(), 200);
  EXPECT_DOUBLE_EQ(summary["collected"].get<double>(), 142.5);
  EXPECT_DOUBLE_EQ(summary["unpaid"].get<double>(), 57.5);
  EXPECT_DOUBLE_EQ(summary["overdue"].get<double>(), 57.5);
  // The part-paid sale is due on March 1 itself, and a sale is not overdue until the day after its
  // due date.
  const ordered_json overdue = page("2026-03-01", "overdue");
  EXPECT_EQ(overdue["total"], 1) << "only the January sale is past due on March 1";
}

TEST(Invoicing, UnpaidSalesAgeByDaysPastTheirDueDate) {
  Db db;
  struct Row {
    const char* sale_date;
    const char* terms;
    double paid;
    const char* bucket;  // nullptr: settled, not listed
    long long days;
  };
  // The rows sit on the edges of the age groups as seen from June 30. The net_30 sale of May 1
  // falls due on May 31, which is 30 days ago and still in the first group, while the one due on
  // May 30 is 31 days late and opens the next.
  const Row rows[] = {
      {"2026-06-20", "net_15", 0, "not_due", 0},
      {"2026-06-30", "immediate", 0, "not_due", 0},
      {"2026-06-29", "immediate", 25, "days_1_30", 1},
      {"2026-05-01", "net_30", 0, "days_1_30", 30},
      {"2026-05-30", "immediate", 0, "days_31_60", 31},
      {"2026-04-01", "immediate", 0, "days_61_90", 90},
      {"2026-03-01", "immediate", 0, "over_90", 121},
      {"2026-01-01", "immediate", 100, nullptr, 0},
  };
  for (const Row& row : rows) {
    const std::string id =
        db.create("f", {{"sale_date", row.sale_date}, {"payment_terms", row.terms}})["id"];
    // A payment of 0 would be refused, so unpaid rows skip the call.
    if (row.paid > 0) {
      data::record_sale_payment(db.service, id, {{"amount", row.paid}, {"date", row.sale_date}});
    }
  }
  db.create("g", {{"sale_date", "2026-01-01"}});  // another farm's debt
  const ordered_json called_off = db.create("f", {{"sale_date", "2026-01-01"}});
  db.execute("UPDATE sales SET status = 'cancelled' WHERE id = $1",
             json::array({called_off["id"]}));
  const ordered_json owed = data::list_unpaid_sales(db.service, "f", "2026-06-30");
  // Eight sales less the settled one; neither the cancelled sale nor the one on farm 'g' is
  // listed. This is an ASSERT because rows are read by index below.
  ASSERT_EQ(owed["rows"].size(), 7u);
  std::vector<std::pair<std::string, long long>> seen;
  for (const auto& row : owed["rows"]) seen.emplace_back(row["bucket"], row["days_overdue"]);
  const std::vector<std::pair<std::string, long long>> expected = {
      {"over_90", 121}, {"days_61_90", 90}, {"days_31_60", 31}, {"days_1_30", 30},
      {"days_1_30", 1}, {"not_due", 0},     {"not_due", 0}};
  EXPECT_EQ(seen, expected) << "oldest due date first";
  // The 1 to 30 day group holds one full sale and one with 25 paid, so 100 + 75, and the groups
  // add up to 675.
  EXPECT_EQ(json(owed["totals"]), json::parse(R"({"not_due": 200.0, "days_1_30": 175.0,
    "days_31_60": 100.0, "days_61_90": 100.0, "over_90": 100.0, "total": 675.0})"));
  EXPECT_EQ(owed["rows"][4]["balance"], 75.0);
  // The last row is the June 20 sale on net_15: its due date counts for the order, so it comes
  // after the sale of June 30.
  EXPECT_EQ(owed["rows"][6]["due_date"], "2026-07-05");
  EXPECT_ANY_THROW(data::list_unpaid_sales(db.service, "f", "30/06/2026"));
}

TEST(Invoicing, FarmDetailsNeedAnOwnerOrManagerAndAValidPrefix) {
  Db db;
  db.add_user("w");
  db.grant("u", "f", "OWNER");
  db.grant("w", "f", "WORKER");
  // Nothing has been saved for 'f' yet, so these are defaults rather than stored values.
  const ordered_json fresh = data::get_farm_invoicing(db.service, "f");
  EXPECT_EQ(fresh["invoice_prefix"], "INV");
  EXPECT_EQ(fresh["default_payment_terms"], "immediate");
  EXPECT_TRUE(fresh["phone"].is_null());

  // The account acting is the user whose row holds a token. Here it is the worker, who may not
  // save; the token is then cleared and given to the owner.
  db.execute("UPDATE users SET token = 't' WHERE id = 'w'");
  EXPECT_EQ(error_of([&] {
              data::save_farm_invoicing(db.service, "f", {{"phone", "1"}});
            }),
            data::kNoFarmSettingsPermission);
  db.execute("UPDATE users SET token = NULL");
  db.execute("UPDATE users SET token = 't' WHERE id = 'u'");
  const ordered_json saved = data::save_farm_invoicing(db.service, "f",
                                                       {{"business_name", "Green Acres"},
                                                        {"phone", ""},
                                                        {"invoice_prefix", "GA"},
                                                        {"default_payment_terms", "net_30"}});
  EXPECT_EQ(saved["business_name"], "Green Acres");
  EXPECT_TRUE(saved["phone"].is_null()) << "blank details are left out";
  EXPECT_EQ(db.number("f"), "GA-2026-0001");
  // In turn: a space in the prefix, a prefix of 13 letters, terms that are not offered, an unknown
  // field and a number where text belongs.
  for (const json& bad :
       {json{{"invoice_prefix", "A B"}}, json{{"invoice_prefix", "ABCDEFGHIJKLM"}},
        json{{"default_payment_terms", "net_90"}}, json{{"colour", "red"}}, json{{"phone", 5}}}) {
    EXPECT_NE(error_of([&] { data::save_farm_invoicing(db.service, "f", bad); }), "") << bad.dump();
  }
  // The prefix saved earlier is still there, so none of the refused saves changed it.
  EXPECT_EQ(data::get_farm_invoicing(db.service, "f")["invoice_prefix"], "GA");
}

}  // namespace
