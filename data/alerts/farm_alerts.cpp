/*
 * Works out a farm's alerts afresh on each call by comparing its tasks, stock, equipment, animals
 * and sales with the day the caller passes; only dismissals are stored. get_farm_alerts first
 * loads what the user dismissed that day, then adds the rows of each query kind by kind, dropping
 * the dismissed ones. get_farm_alert_summary folds that list into groups and relies on equal kinds
 * standing together. dismiss_alert stores the key that later readings for the same day leave out.
 */
#include "data/alerts/farm_alerts.h"

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>
#include <string_view>

#include "bridge/connection.h"
#include "bridge/transaction.h"
#include "data/access/session.h"
#include "data/dashboard/farm_summary.h"
#include "data/database_service.h"

namespace data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// check_kind accepts just these, so a kind added in get_farm_alerts must be listed here too or it
// can't be dismissed. Keep the size exact: a larger one would add empty entries, and an empty kind
// would pass.
constexpr std::array<std::string_view, 11> kKinds = {
    "task_overdue",   "task_due_today", "stock_out",         "stock_low",
    "stock_expired",  "stock_expiring", "equipment_overdue", "equipment_due_soon",
    "animal_checkup", "birth_due",      "sale_overdue"};

// Every query reads a range of one of the indexes of schema/alerts_upgrade.cpp ($1 farm, $2
// today), so a farm's years of finished records are never walked. Dates are compared by their
// first ten characters; text that does not start with a day is no date and raises nothing.

// Open tasks due up to the end of today; the day decides overdue or due today.
constexpr char kTasksSql[] =
    "SELECT id, title AS name, substr(due_date, 1, 10) AS day FROM tasks WHERE farm_id = $1 "
    "AND status IS NOT 'completed' AND due_date >= '0' AND due_date < $2 || '~' "
    "AND due_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' ORDER BY due_date, title, id";

// Goes by the stored status alone; neither quantity nor a date plays a part.
constexpr char kStockLevelSql[] =
    "SELECT id, product_name AS name, batch_lot_number AS lot, status FROM inventory "
    "WHERE farm_id = $1 "
    "AND status IN ('out_of_stock', 'low_stock') ORDER BY product_name, rowid";

// Stock still held whose expiry day has passed or comes within 7 days.
constexpr char kStockExpirySql[] =
    "SELECT id, product_name AS name, batch_lot_number AS lot, substr(expiry_date, 1, 10) AS day "
    "FROM inventory "
    "WHERE farm_id = $1 AND quantity > 0 AND expiry_date >= '0' "
    "AND expiry_date < date($2, '+8 days') "
    "AND expiry_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' "
    "ORDER BY expiry_date, rowid";

// Reaches 30 days ahead: the bound is the day after, excluded, so a time of day on the last day
// still counts. For today 2024-03-01 the bound is 2024-04-01, and 2024-03-31T15:00 is in. Late
// maintenance is in as well, since nothing limits how far back a date may lie.
constexpr char kEquipmentSql[] =
    "SELECT id, name, substr(next_maintenance, 1, 10) AS day FROM equipment WHERE farm_id = $1 "
    "AND next_maintenance >= '0' AND next_maintenance < date($2, '+31 days') "
    "AND next_maintenance GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' "
    "ORDER BY next_maintenance, rowid";

// An animal is named by its name, else its tag, else its type.
constexpr char kCheckupSql[] =
    "SELECT id, coalesce(nullif(name, ''), nullif(tag_number, ''), type) AS name, "
    "substr(next_checkup_date, 1, 10) AS day FROM livestocks WHERE farm_id = $1 "
    "AND next_checkup_date >= '0' AND next_checkup_date < date($2, '+8 days') "
    "AND next_checkup_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' "
    "ORDER BY next_checkup_date, rowid";

// Births of pregnant animals due within 14 days, late ones included.
constexpr char kBirthSql[] =
    "SELECT id, coalesce(nullif(name, ''), nullif(tag_number, ''), type) AS name, "
    "substr(breeding_due_date, 1, 10) AS day FROM livestocks WHERE farm_id = $1 "
    "AND breeding_status = 'pregnant' AND breeding_due_date >= '0' "
    "AND breeding_due_date < date($2, '+15 days') "
    "AND breeding_due_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' "
    "ORDER BY breeding_due_date, rowid";

// The one place that says when a sale's payment is late: unpaid, not cancelled, and its due date
// before today. `day` is that due date.
constexpr char kSaleOverdueSql[] =
    "SELECT id, customer_name AS name, due_date AS day FROM sales "
    "WHERE farm_id = $1 AND due_date < $2 "
    "AND payment_status IN ('pending', 'partial', 'overdue') AND status IS NOT 'cancelled' "
    "ORDER BY due_date, rowid";

// Matches the day exactly, so an alert dismissed today is back tomorrow if its cause remains.
constexpr char kDismissedSql[] =
    "SELECT alert_key FROM alert_dismissals WHERE user_id = $1 AND farm_id = $2 AND day = $3";
constexpr char kDismissSql[] =
    "INSERT INTO alert_dismissals (user_id, farm_id, alert_key, day) VALUES ($1, $2, $3, $4) "
    "ON CONFLICT (user_id, farm_id, alert_key) DO UPDATE SET day = excluded.day";
// Dismissals of earlier days hide nothing any more.
constexpr char kForgetOldSql[] = "DELETE FROM alert_dismissals WHERE user_id = $1 AND day < $2";

// Anything but a string, a NULL column included, reads as empty text.
std::string text_of(const json& value) { return value.is_string() ? value.get<std::string>() : ""; }

// A stock item's name with its lot, when it has one.
std::string item_of(const json& row) {
  // The row must come from a query that selects lot; a const JSON object can't be asked for a key
  // it lacks.
  const std::string lot = text_of(row["lot"]);
  return text_of(row["name"]) + (lot.empty() ? "" : ", lot " + lot);
}

// Gives, for example, "stock_low:42". With the kind in the key, an item dismissed as low still
// raises stock_out if it runs out the same day.
std::string key_of(std::string_view kind, const std::string& record_id) {
  return std::string(kind) + ":" + record_id;
}

// Collects the alerts of one reading. Fill dismissed before the first add, which checks it only at
// that moment.
struct Alerts {
  ordered_json list = ordered_json::array();
  std::set<std::string> dismissed;

  // Stock levels have no date, and tasks due or stock expiring today leave day empty; the other
  // alerts pass theirs.
  void add(std::string_view kind, const char* severity, std::string text, const json& id,
           std::string route, std::string day = "") {
    const std::string record_id = text_of(id);
    if (dismissed.contains(key_of(kind, record_id))) return;
    list.push_back({{"kind", kind},
                    {"severity", severity},
                    {"text", std::move(text)},
                    {"recordId", record_id},
                    {"route", std::move(route)},
                    {"day", std::move(day)}});
  }
};

// Refuses a kind no alert carries, so no dismissal is stored that could never match.
void check_kind(const std::string& kind) {
  if (std::find(kKinds.begin(), kKinds.end(), kind) == kKinds.end()) {
    throw std::invalid_argument("invalid argument kind: expected an alert kind");
  }
}

}  // namespace

ordered_json get_farm_alerts(DatabaseService& service, const std::string& farm_id,
                             const std::string& today) {
  // Days are compared as text below, which agrees with the calendar only for the YYYY-MM-DD form.
  check_day(today, "today");
  auto lease = service.readDatabase();
  bridge::Connection& db = *lease;
  // One snapshot, so the list describes one moment.
  bridge::Transaction transaction(db);
  const json by_farm = json::array({farm_id, today});
  Alerts alerts;
  // With nobody signed in the set stays empty and nothing is hidden.
  if (const auto user = signed_in_user_id(db)) {
    for (const auto& row : db.select(kDismissedSql, json::array({*user, farm_id, today}))) {
      alerts.dismissed.insert(text_of(row["alert_key"]));
    }
  }

  // The query's upper bound is today followed by '~', which sorts after digits and 'T'. So
  // 2024-05-10T18:00 is still within 2024-05-10, while 2024-05-11 is not. A task without a status
  // counts as open, because IS NOT treats NULL as different from 'completed'.
  const ordered_json tasks = db.select(kTasksSql, by_farm);
  for (const auto& row : tasks) {
    const std::string day = text_of(row["day"]);
    if (day < today) {
      alerts.add("task_overdue", "high",
                 "Overdue task: " + text_of(row["name"]) + " (due " + day + ")", row["id"],
                 "/tasks", day);
    }
  }
  for (const auto& row : tasks) {
    if (text_of(row["day"]) == today) {
      alerts.add("task_due_today", "medium", "Task due today: " + text_of(row["name"]), row["id"],
                 "/tasks");
    }
  }

  const ordered_json levels = db.select(kStockLevelSql, json::array({farm_id}));
  // Rows come by product name with both statuses mixed. Two passes put all stock_out alerts before
  // the first stock_low; a single pass would break the kinds into several runs and give the
  // summary repeated groups.
  for (const char* status : {"out_of_stock", "low_stock"}) {
    // The string_view makes this compare the text; two plain char pointers would compare
    // addresses.
    const bool out = std::string_view(status) == "out_of_stock";
    for (const auto& row : levels) {
      if (text_of(row["status"]) != status) continue;
      alerts.add(out ? "stock_out" : "stock_low", out ? "high" : "medium",
                 (out ? "Out of stock: " : "Low stock: ") + item_of(row), row["id"],
                 "/inventory/" + text_of(row["id"]));
    }
  }

  const ordered_json expiry = db.select(kStockExpirySql, by_farm);
  for (const auto& row : expiry) {
    const std::string day = text_of(row["day"]);
    if (day < today) {
      alerts.add("stock_expired", "high",
                 "Expired stock: " + item_of(row) + " (expired " + day + ")", row["id"],
                 "/inventory/" + text_of(row["id"]), day);
    }
  }
  for (const auto& row : expiry) {
    const std::string day = text_of(row["day"]);
    // Stock counts as expired only from the day after its expiry date, so an item with today's
    // date lands here.
    if (day >= today) {
      alerts.add("stock_expiring", "medium",
                 "Expiring soon: " + item_of(row) +
                     (day == today ? " (expires today)" : " (expires " + day + ")"),
                 row["id"], "/inventory/" + text_of(row["id"]), day == today ? "" : day);
    }
  }

  const ordered_json machines = db.select(kEquipmentSql, by_farm);
  for (const auto& row : machines) {
    const std::string day = text_of(row["day"]);
    if (day < today) {
      alerts.add("equipment_overdue", "high",
                 "Maintenance overdue: " + text_of(row["name"]) + " (due " + day + ")", row["id"],
                 "/equipment", day);
    }
  }
  for (const auto& row : machines) {
    const std::string day = text_of(row["day"]);
    // Maintenance due today is still "due soon"; it turns overdue tomorrow.
    if (day >= today) {
      alerts.add("equipment_due_soon", "low",
                 "Maintenance due soon: " + text_of(row["name"]) + " (" + day + ")", row["id"],
                 "/equipment", day);
    }
  }

  for (const auto& row : db.select(kCheckupSql, by_farm)) {
    const std::string day = text_of(row["day"]);
    // Late and coming check-ups share one kind, so one pass is enough and only severity and
    // wording change. For today 2024-05-10, a check-up on 2024-05-09 is high and one on 2024-05-10
    // medium.
    const bool late = day < today;
    alerts.add(
        "animal_checkup", late ? "high" : "medium",
        (late ? "Check-up overdue: " : "Check-up due: ") + text_of(row["name"]) + " (" + day + ")",
        row["id"], "/livestock", day);
  }

  // A late birth keeps the same wording and severity, and stays listed while the animal is marked
  // pregnant with that date.
  for (const auto& row : db.select(kBirthSql, by_farm)) {
    const std::string day = text_of(row["day"]);
    alerts.add("birth_due", "medium", "Birth due: " + text_of(row["name"]) + " (" + day + ")",
               row["id"], "/livestock", day);
  }

  // The query has already decided what is late, so no day is compared here. A sale due today is
  // not listed yet.
  for (const auto& row : db.select(kSaleOverdueSql, by_farm)) {
    const std::string day = text_of(row["day"]);
    alerts.add("sale_overdue", "high",
               "Payment overdue: " + text_of(row["name"]) + " (due " + day + ")", row["id"],
               "/trace/sale/" + text_of(row["id"]), day);
  }

  transaction.commit();
  // A member of a local variable is not moved implicitly; without std::move the whole list would
  // be copied.
  return std::move(alerts.list);
}

ordered_json get_farm_alert_summary(DatabaseService& service, const std::string& farm_id,
                                    const std::string& today, std::size_t shown_per_kind) {
  const ordered_json alerts = get_farm_alerts(service, farm_id, today);
  ordered_json by_kind = ordered_json::array();
  // The list comes grouped by kind, so each kind is one run of it.
  for (const auto& alert : alerts) {
    // Looks only at the last group, so a kind that came up again later would open a second one.
    // The empty test guards back().
    if (by_kind.empty() || by_kind.back()["kind"] != alert["kind"]) {
      // The count starts at 0 because the alert that opens the group is counted just below.
      by_kind.push_back({{"kind", alert["kind"]}, {"count", 0}, {"first", ordered_json::array()}});
    }
    auto& group = by_kind.back();
    group["count"] = group["count"].get<std::size_t>() + 1;
    // The limit cuts only what is shown: with 3 per kind, five low-stock alerts give a count of 5,
    // three entries in first, and add 5 to the total.
    if (group["first"].size() < shown_per_kind) group["first"].push_back(alert);
  }
  return ordered_json{{"total", alerts.size()}, {"byKind", std::move(by_kind)}};
}

void dismiss_alert(DatabaseService& service, const std::string& farm_id, const std::string& kind,
                   const std::string& record_id, const std::string& today) {
  check_day(today, "today");
  check_kind(kind);
  // An empty id would give a key such as "stock_low:", which names no record.
  if (record_id.empty()) {
    throw std::invalid_argument("invalid argument recordId: expected a record id");
  }
  auto lease = service.getDatabase();
  bridge::Connection& db = *lease;
  bridge::Transaction transaction(db);
  const auto user = signed_in_user_id(db);
  // Reading works without an account, but a dismissal belongs to a user and needs one.
  if (!user) throw std::runtime_error(kNotAllowed);
  // Clears this user's earlier days on all farms, not just this one. It shares a transaction with
  // the insert, so a failure in between leaves the old rows in place.
  db.execute(kForgetOldSql, json::array({*user, today}));
  // Dismissing the same alert again only updates the day of its row, so repeating the call is
  // harmless.
  db.execute(kDismissSql, json::array({*user, farm_id, key_of(kind, record_id), today}));
  transaction.commit();
}

}  // namespace data
