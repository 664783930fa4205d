// The farm's alerts on one fixture that sits every kind on its boundaries around today
// (2025-06-15): yesterday, today, and 7 / 8, 14 / 15, 30 / 31 days away, beside records that must
// raise nothing (completed, paid, cancelled, used up, undated, another farm's).
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/alerts/alert_settings.h"
#include "data/alerts/farm_alerts.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Seeds one farm with records on both sides of each alert's date limit and compares the alerts
// computed for a given day with exact lists. The day is passed in as text, so results do not
// depend on the clock, and moving it by one day shifts the limits over the same rows. Every test
// builds its own Db, which seeds user, farm and cycle first and then runs the fixture statements.
// Dismissals and reminder settings also need a signed-in account, which the tests make by giving a
// user a session token.
constexpr char kToday[] = "2025-06-15";

// Run in array order, so farm g exists before the rows that refer to it. Its owner is u, as the
// seeded user is for the other records' farm, so g's rows stay out of f's list only if alerts are
// picked by farm and not by account. A new row that raises an alert for f changes the expected
// list and also the fixed totals 13, 14 and 1014 used further down.
constexpr const char* kFixtureSql[] = {
    "INSERT INTO farms (id, name, owner_id, created_at, updated_at) "
    "VALUES ('g', 'G', 'u', 'x', 'x')",
    // Tasks: yesterday and today count; tomorrow, completed, undated and emptied do not.
    "INSERT INTO tasks (id, farm_id, title, status, due_date, created_date, created_at, "
    "updated_at) "
    "VALUES ('t-late', 'f', 'Spray maize', 'pending', '2025-06-14', 'x', 'x', 'x'), "
    "('t-today', 'f', 'Fix fence', 'in_progress', '2025-06-15', 'x', 'x', 'x'), "
    "('t-tomorrow', 'f', 'Weed', 'pending', '2025-06-16', 'x', 'x', 'x'), "
    "('t-done', 'f', 'Plough', 'completed', '2025-06-01', 'x', 'x', 'x'), "
    "('t-undated', 'f', 'Paint', 'pending', NULL, 'x', 'x', 'x'), "
    "('t-emptied', 'f', 'Clean', 'pending', '', 'x', 'x', 'x'), "
    "('t-other', 'g', 'Elsewhere', 'pending', '2025-06-01', 'x', 'x', 'x')",
    // Stock: levels by status; expiry yesterday, today, in 7 and in 8 days, and used-up stock.
    "INSERT INTO inventory (id, farm_id, product_name, product_type, unit, quantity, status, "
    "expiry_date, created_at, updated_at) VALUES "
    "('i-out', 'f', 'Seed', 'supplies', 'kg', 0, 'out_of_stock', NULL, 'x', 'x'), "
    "('i-low', 'f', 'Feed', 'supplies', 'kg', 2, 'low_stock', NULL, 'x', 'x'), "
    "('i-expired', 'f', 'Milk', 'finished_goods', 'l', 5, 'in_stock', '2025-06-14', 'x', 'x'), "
    "('i-today', 'f', 'Eggs', 'finished_goods', 'pcs', 1, 'in_stock', '2025-06-15', 'x', 'x'), "
    "('i-7', 'f', 'Cheese', 'finished_goods', 'kg', 1, 'in_stock', '2025-06-22', 'x', 'x'), "
    "('i-8', 'f', 'Butter', 'finished_goods', 'kg', 1, 'in_stock', '2025-06-23', 'x', 'x'), "
    "('i-gone', 'f', 'Cream', 'finished_goods', 'kg', 0, 'expired', '2025-06-01', 'x', 'x'), "
    "('i-other', 'g', 'Hay', 'supplies', 'kg', 0, 'out_of_stock', '2025-06-01', 'x', 'x')",
    // Equipment: yesterday is overdue; today and in 30 days are due soon; in 31 days is not.
    "INSERT INTO equipment (id, farm_id, name, type, next_maintenance, created_at, updated_at) "
    "VALUES ('q-late', 'f', 'Tractor', 'Tractor', '2025-06-14', 'x', 'x'), "
    "('q-today', 'f', 'Pump', 'Pump', '2025-06-15', 'x', 'x'), "
    "('q-30', 'f', 'Baler', 'Baler', '2025-07-15', 'x', 'x'), "
    "('q-31', 'f', 'Mower', 'Mower', '2025-07-16', 'x', 'x'), "
    "('q-none', 'f', 'Cart', 'Cart', NULL, 'x', 'x')",
    // Animals: check-ups yesterday, in 7 and in 8 days; births of pregnant animals in 14 and 15
    // days, and one of an animal no longer pregnant.
    "INSERT INTO livestocks (id, farm_id, type, name, tag_number, acquisition_date, "
    "next_checkup_date, breeding_status, breeding_due_date, created_at, updated_at) VALUES "
    "('a-late', 'f', 'Cattle', 'Bella', NULL, 'x', '2025-06-14', NULL, NULL, 'x', 'x'), "
    "('a-7', 'f', 'Goat', '', 'G-7', 'x', '2025-06-22', NULL, NULL, 'x', 'x'), "
    "('a-8', 'f', 'Goat', NULL, NULL, 'x', '2025-06-23', NULL, NULL, 'x', 'x'), "
    "('a-14', 'f', 'Sheep', 'Dolly', NULL, 'x', NULL, 'pregnant', '2025-06-29', 'x', 'x'), "
    "('a-15', 'f', 'Sheep', 'Molly', NULL, 'x', NULL, 'pregnant', '2025-06-30', 'x', 'x'), "
    "('a-born', 'f', 'Sheep', 'Polly', NULL, 'x', NULL, 'breeding', '2025-06-20', 'x', 'x')",
    // Sales: unpaid past the due date (yesterday) is late, due today not yet; paid and cancelled
    // ones never.
    "INSERT INTO sales (id, crop_cycle_id, farm_id, quantity, unit, unit_price, total_value, "
    "quality_grade, packaging_type, sale_date, due_date, customer_name, payment_terms, "
    "payment_status, status) VALUES "
    "('s-31', 'c', 'f', 1, 'kg', 1, 1, 'A', 'bag', '2025-05-15', '2025-06-14', 'Ama', 'net_30', "
    "'pending', 'confirmed'), "
    "('s-30', 'c', 'f', 1, 'kg', 1, 1, 'A', 'bag', '2025-05-16', '2025-06-15', 'Kofi', 'net_30', "
    "'partial', 'confirmed'), "
    "('s-paid', 'c', 'f', 1, 'kg', 1, 1, 'A', 'bag', '2025-01-01', '2025-01-31', 'Esi', 'net_30', "
    "'paid', 'completed'), "
    "('s-cancelled', 'c', 'f', 1, 'kg', 1, 1, 'A', 'bag', '2025-01-01', '2025-01-31', 'Yaw', "
    "'net_30', 'pending', 'cancelled')",
};

// A fresh database holding the whole fixture. The tests rely on nobody being signed in after
// construction: those that need an account set its token themselves, and others check the refusal
// first.
struct Db : testing_support::DataDb {
  Db() {
    {
      // The inner block gives the lease back before the execute calls below start.
      auto lease = service.getDatabase();
      testing_support::seed_crop_cycle(*lease);  // user u, farm f, cycle c
    }
    for (const char* sql : kFixtureSql) execute(sql);
  }

  // "kind record severity" per alert, in list order.
  std::vector<std::string> lines(const std::string& today = kToday) {
    // Keeps the order in which the alerts come back, so comparing whole vectors checks the sorting
    // as well as the content.
    std::vector<std::string> result;
    for (const auto& alert : data::get_farm_alerts(service, "f", today)) {
      result.push_back(alert["kind"].get<std::string>() + " " +
                       alert["recordId"].get<std::string>() + " " +
                       alert["severity"].get<std::string>());
    }
    return result;
  }
};

TEST(FarmAlerts, EachKindOnItsBoundaries) {
  Db db;
  // Fourteen alerts of eleven kinds, grouped by kind and, within a kind, earliest date first.
  // Severity can differ inside one kind: the check-up missed yesterday is high, the one in 7 days
  // is medium. Cream (i-gone) has passed its expiry date but has quantity 0 and status expired, so
  // it appears neither as expired nor as out of stock.
  const std::vector<std::string> expected = {
      "task_overdue t-late high",       "task_due_today t-today medium",
      "stock_out i-out high",           "stock_low i-low medium",
      "stock_expired i-expired high",   "stock_expiring i-today medium",
      "stock_expiring i-7 medium",      "equipment_overdue q-late high",
      "equipment_due_soon q-today low", "equipment_due_soon q-30 low",
      "animal_checkup a-late high",     "animal_checkup a-7 medium",
      "birth_due a-14 medium",          "sale_overdue s-31 high",
  };
  EXPECT_EQ(db.lines(), expected);
}

TEST(FarmAlerts, TextsNameTheRecordAndRoutesOpenIt) {
  Db db;
  const ordered_json alerts = data::get_farm_alerts(db.service, "f", kToday);
  // Returns a copy of the matching alert. When there is none, it records a failure naming the kind
  // and record and returns a null value, on which the value() calls below throw, so the named
  // failure is what tells the reader which case broke.
  auto find = [&](const std::string& kind, const std::string& id) {
    for (const auto& alert : alerts) {
      if (alert["kind"] == kind && alert["recordId"] == id) return alert;
    }
    ADD_FAILURE() << kind << " " << id << " missing";
    return ordered_json();
  };
  struct Case {
    const char* kind;
    const char* id;
    const char* text;
    const char* route;
  };
  // Stock and sale routes end in the record's id, while tasks, equipment and animals open their
  // common page. An expiry on the day itself reads "expires today" in place of a date.
  const Case cases[] = {
      {"task_overdue", "t-late", "Overdue task: Spray maize (due 2025-06-14)", "/tasks"},
      {"task_due_today", "t-today", "Task due today: Fix fence", "/tasks"},
      {"stock_out", "i-out", "Out of stock: Seed", "/inventory/i-out"},
      {"stock_expiring", "i-today", "Expiring soon: Eggs (expires today)", "/inventory/i-today"},
      {"equipment_overdue", "q-late", "Maintenance overdue: Tractor (due 2025-06-14)",
       "/equipment"},
      // An animal without a name is called by its tag.
      {"animal_checkup", "a-7", "Check-up due: G-7 (2025-06-22)", "/livestock"},
      {"birth_due", "a-14", "Birth due: Dolly (2025-06-29)", "/livestock"},
      {"sale_overdue", "s-31", "Payment overdue: Ama (due 2025-06-14)", "/trace/sale/s-31"},
  };
  for (const Case& c : cases) {
    const ordered_json alert = find(c.kind, c.id);
    // With a default, an absent field shows as a text mismatch and does not throw.
    EXPECT_EQ(alert.value("text", ""), c.text);
    EXPECT_EQ(alert.value("route", ""), c.route);
  }
}

TEST(FarmAlerts, ADayLaterTheBoundariesMove) {
  Db db;
  // One day on, each record that sat just outside a limit is on it: i-8 expires on 2025-06-23, now
  // 7 days away, q-31 is 30 days away and a-15 is 14. s-30 was due on 2025-06-15, which is now
  // past.
  const std::vector<std::string> lines = db.lines("2025-06-16");
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("task_overdue t-today high"));  // due yesterday now
  EXPECT_TRUE(has("task_due_today t-tomorrow medium"));
  EXPECT_TRUE(has("stock_expiring i-8 medium"));
  EXPECT_TRUE(has("equipment_due_soon q-31 low"));
  EXPECT_TRUE(has("animal_checkup a-8 medium"));
  EXPECT_TRUE(has("birth_due a-15 medium"));
  EXPECT_TRUE(has("sale_overdue s-30 high"));
}

TEST(FarmAlerts, ADismissalHidesOneAlertForThatDayOnly) {
  Db db;
  // A session token is what makes u the signed-in account; without it dismiss_alert throws.
  db.execute("UPDATE users SET token = 'session' WHERE id = 'u'");
  data::dismiss_alert(db.service, "f", "task_overdue", "t-late", kToday);
  const std::vector<std::string> today = db.lines();
  EXPECT_EQ(std::count(today.begin(), today.end(), "task_overdue t-late high"), 0);
  // The full list has 14 alerts, so 13 means that exactly one is gone.
  EXPECT_EQ(today.size(), 13u);  // nothing else hidden
  // The dismissal was stored for 2025-06-15, so asking for the next day brings the alert back.
  const std::vector<std::string> tomorrow = db.lines("2025-06-16");
  EXPECT_EQ(std::count(tomorrow.begin(), tomorrow.end(), "task_overdue t-late high"), 1);

  // A later dismissal forgets the account's earlier days.
  data::dismiss_alert(db.service, "f", "stock_low", "i-low", "2025-06-16");
  // The key joins kind and record id with a colon. The row for 2025-06-15 is gone, leaving only
  // the new day's dismissal.
  EXPECT_EQ(db.select("SELECT alert_key, day FROM alert_dismissals"),
            json::parse(R"([{"alert_key": "stock_low:i-low", "day": "2025-06-16"}])"));
}

TEST(FarmAlerts, StockOfOneProductIsToldApartByItsLot) {
  Db db;
  // Two stocks share a product name and differ in lot and expiry date, both already past on
  // 2025-06-15.
  db.execute(
      "INSERT INTO inventory (id, farm_id, product_name, product_type, unit, quantity, status, "
      "expiry_date, batch_lot_number, created_at, updated_at) VALUES "
      "('i-l1', 'f', 'Tomatoes', 'finished_goods', 'kg', 5, 'in_stock', '2025-06-10', 'L-001', "
      "'x', "
      "'x'), ('i-l2', 'f', 'Tomatoes', 'finished_goods', 'kg', 5, 'in_stock', '2025-06-11', "
      "'L-002', "
      "'x', 'x')");
  std::vector<std::string> texts;
  for (const auto& alert : data::get_farm_alerts(db.service, "f", kToday)) {
    if (alert["kind"] == "stock_expired") {
      texts.push_back(alert["text"].get<std::string>() + " | " + alert["day"].get<std::string>());
    }
  }
  // The rows come by expiry date, not by insertion: Milk was inserted first but expired last.
  // Stock without a lot number gets no lot part in its text, and day carries the expiry date.
  const std::vector<std::string> expected = {
      "Expired stock: Tomatoes, lot L-001 (expired 2025-06-10) | 2025-06-10",
      "Expired stock: Tomatoes, lot L-002 (expired 2025-06-11) | 2025-06-11",
      "Expired stock: Milk (expired 2025-06-14) | 2025-06-14",
  };
  EXPECT_EQ(texts, expected);
}

TEST(FarmAlerts, TheSummaryCountsEveryKindAndKeepsTheFirstFew) {
  Db db;
  // All of these are overdue, so with t-late the kind holds 1001 alerts and the farm 1000 + 14 =
  // 1014.
  for (int i = 0; i < 1000; ++i) {
    db.execute(
        "INSERT INTO tasks (id, farm_id, title, status, due_date, created_date, "
        "created_at, updated_at) VALUES ('late-" +
        std::to_string(i) + "', 'f', 'Task " + std::to_string(i) +
        "', 'pending', '2025-06-01', 'x', 'x', 'x')");
  }
  // The 3 limits only how many alerts each kind lists under first; the counts still cover them
  // all.
  const ordered_json summary = data::get_farm_alert_summary(db.service, "f", kToday, 3);
  EXPECT_EQ(summary["total"], 1014);
  // Must stop the test on failure, because the next line indexes the first element and a const
  // json array does not check its bounds.
  ASSERT_EQ(summary["byKind"].size(), 11u);
  const ordered_json& late = summary["byKind"][0];
  EXPECT_EQ(late["kind"], "task_overdue");
  EXPECT_EQ(late["count"], 1001);
  EXPECT_EQ(late["first"].size(), 3u);
  std::size_t counted = 0;
  for (const auto& group : summary["byKind"]) {
    counted += group["count"].get<std::size_t>();
    EXPECT_LE(group["first"].size(), 3u);
    // A kind is listed only when it has at least one alert, so first is never empty.
    EXPECT_GE(group["first"].size(), 1u);
  }
  EXPECT_EQ(counted, 1014u);
  // Another farm's alerts, whole: each kind with its one alert.
  const ordered_json other_farm = ordered_json::parse(R"json({
    "total": 2,
    "byKind": [
      {"kind": "task_overdue", "count": 1, "first": [{
        "kind": "task_overdue", "severity": "high",
        "text": "Overdue task: Elsewhere (due 2025-06-01)", "recordId": "t-other",
        "route": "/tasks", "day": "2025-06-01"}]},
      {"kind": "stock_out", "count": 1, "first": [{
        "kind": "stock_out", "severity": "high", "text": "Out of stock: Hay",
        "recordId": "i-other", "route": "/inventory/i-other", "day": ""}]}]})json");
  // ordered_json compares keys in their order too, so this also fixes the field order. Hay is past
  // its expiry date but has none left, so it counts once, as out of stock, and its day is empty.
  EXPECT_EQ(data::get_farm_alert_summary(db.service, "g", kToday, 3), other_farm);
}

TEST(FarmAlerts, RefusesBadInput) {
  Db db;
  // The month must have two digits; a loosely written date is refused rather than read.
  EXPECT_THROW(data::get_farm_alerts(db.service, "f", "2025-6-15"), std::invalid_argument);
  // The arguments are valid here, so the missing session is the cause. runtime_error and
  // invalid_argument are unrelated branches of the standard exceptions, so neither check can pass
  // on the other's error.
  EXPECT_THROW(data::dismiss_alert(db.service, "f", "task_overdue", "t-late", kToday),
               std::runtime_error);  // nobody signed in
  db.execute("UPDATE users SET token = 'session' WHERE id = 'u'");
  // Signed in now, so what is refused is the argument itself: first a kind that is not one of the
  // alert kinds, then an empty record id.
  EXPECT_THROW(data::dismiss_alert(db.service, "f", "task_late", "t-late", kToday),
               std::invalid_argument);
  EXPECT_THROW(data::dismiss_alert(db.service, "f", "task_overdue", "", kToday),
               std::invalid_argument);
  // Each refusal has to come before anything is stored.
  EXPECT_TRUE(db.select("SELECT * FROM alert_dismissals").empty());
}

TEST(AlertSettings, TheDailyReminderIsEachAccountsOwnChoice) {
  Db db;
  EXPECT_THROW(data::get_alert_settings(db.service), std::runtime_error);
  db.add_user("v");
  db.execute("UPDATE users SET token = 'session' WHERE id = 'u'");
  // Nothing has been saved for u yet, so the reminder is on by default.
  EXPECT_EQ(data::get_alert_settings(db.service), json({{"dailyReminder", true}}));
  EXPECT_EQ(data::save_alert_settings(db.service, false), json({{"dailyReminder", false}}));
  EXPECT_EQ(data::get_alert_settings(db.service), json({{"dailyReminder", false}}));
  // CASE without ELSE gives NULL for every other row, so this one statement signs u out and v in.
  // v then sees the default and not the false that u saved.
  db.execute("UPDATE users SET token = CASE id WHEN 'v' THEN 'other' END");
  EXPECT_EQ(data::get_alert_settings(db.service), json({{"dailyReminder", true}}));
}

}  // namespace
