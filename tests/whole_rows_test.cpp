// Issue 42: nothing destroys a farm or takes over an account. The whole-row operations no screen
// calls (createUserIfNotExists, saveUser, saveFarm, saveFarmPermission), who recorded a stock
// movement, which account a window acts as, e-mails and guessing, and the property that no
// operation of the rights table ever lowers a table's row count except the deletes, each of which
// leaves a Recently-deleted entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/call_body.h"
#include "core/dispatcher.h"
#include "data/access/access_guard.h"
#include "data/access/farm_scope.h"
#include "data/accounts/attempts.h"
#include "data/accounts/common_passwords.h"
#include "data/accounts/password.h"
#include "data/accounts/password_strength.h"
#include "data/accounts/users.h"
#include "data/api_support.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing_support::DataDb;

// Bound as both created_at and updated_at of the rows below that are written with plain SQL.
constexpr char kStamp[] = "2025-01-01T00:00:00.000Z";
constexpr char kPassword[] = "Pass#word1";

// Every table of the file with its row count.
std::map<std::string, long long> row_counts(DataDb& db) {
  std::map<std::string, long long> counts;
  // The backslash with ESCAPE makes the underscore literal, so SQLite's own sqlite_ tables are
  // left out; a bare underscore would match one character of any kind. Virtual tables are left out
  // by the text of their CREATE statement.
  for (const auto& table : db.select(
           "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
           "ESCAPE '\\' AND sql NOT LIKE 'CREATE VIRTUAL TABLE%'")) {
    const std::string name = table["name"];
    // A table name cannot be bound as a parameter, so it is joined into the text in double quotes.
    // COUNT(*) returns one row even for an empty table, so index 0 exists and the count is 0.
    counts[name] = db.select("SELECT COUNT(*) AS n FROM \"" + name + "\"")[0]["n"];
  }
  return counts;
}

// gtest builds a new fixture for each test, so a test may change or delete these records without
// touching the next one. The setup is in the constructor, where the ASSERT macros cannot be used.
struct Farmstead : ::testing::Test {
  Farmstead() {
    data::register_data_api(dispatcher, db.service);
    data::guard_data_api(dispatcher, db.service);
    // The failure counts are reset without naming a database, so a fresh DataDb alone would not
    // clear them. Without this, failed sign-ins of one test could hold back the next one.
    data::attempts::reset_for_tests();
    for (const char* role : {"owner", "manager", "worker", "viewer", "outsider"}) {
      ids[role] =
          data::create_local_user(db.service, std::string(role) + "@f.gh", kPassword, role)["id"];
    }
    farm =
        data::create_farm(db.service, ids["owner"], "Shared", std::nullopt, std::nullopt, "mixed")
            .id;
    db.grant(ids["manager"], farm, "MANAGER");
    db.grant(ids["worker"], farm, "WORKER");
    db.grant(ids["viewer"], farm, "VIEWER");
    // Each statement in the loop binds the same pair, $1 the farm and $2 the stamp. The order of
    // the list matters where a row names another: crop type t1 comes before cycle c1, which refers
    // to it.
    const json values = json::array({farm, kStamp});
    for (const char* sql : {
             "INSERT INTO crop_types (id, farm_id, name, created_at, updated_at) "
             "VALUES ('t1', $1, 'Yam', $2, $2)",
             "INSERT INTO crop_cycles (id, farm_id, crop_type_id, created_at, updated_at) "
             "VALUES ('c1', $1, 't1', $2, $2)",
             "INSERT INTO inventory (id, farm_id, product_name, product_type, unit, quantity, "
             "created_at, updated_at) VALUES ('i1', $1, 'Yam', 'finished_goods', 'kg', 50, $2, $2)",
             "INSERT INTO tasks (id, farm_id, title, created_date, created_at, updated_at) "
             "VALUES ('k1', $1, 'Weed', '2025-01-01', $2, $2)",
             "INSERT INTO workers (id, farm_id, name, role, join_date, created_at, updated_at) "
             "VALUES ('w1', $1, 'Kofi', 'hand', '2025-01-01', $2, $2)",
             "INSERT INTO equipment (id, farm_id, name, type, created_at, updated_at) "
             "VALUES ('e1', $1, 'Tractor', 'vehicle', $2, $2)",
             "INSERT INTO expenses (id, farm_id, description, category, amount, date, created_at, "
             "updated_at) VALUES ('x1', $1, 'Seed', 'seeds', 10, '2025-01-01', $2, $2)",
             "INSERT INTO customers (id, farm_id, name, created_at, updated_at) "
             "VALUES ('cu1', $1, 'Ama', $2, $2)",
         }) {
      db.execute(sql, values);
    }
    // This statement has one parameter only, so it takes its own array instead of the shared pair.
    db.execute(
        "INSERT INTO livestocks (id, farm_id, type, acquisition_date) "
        "VALUES ('a1', $1, 'goat', '2025-01-01')",
        json::array({farm}));
    // The calls that follow run as the account holding the session, so the owner must be signed in
    // before them.
    act_as("owner");
    // Records the operations make themselves, so their tables hold one too.
    call("getOrCreateFarmSettings", {{"farmId", farm}});
    call("getOrCreateUserProfile", {{"userId", ids["owner"]}, {"fullName", "Owner"}});
    call("saveFarmInvoicing", {{"farmId", farm}, {"invoicing", {{"business_name", "Shared"}}}});
    call("receiveInventoryStock", {{"itemId", "i1"}, {"quantity", 5}, {"reason", "delivery"}});
    db.execute(
        "INSERT INTO harvest_batches (id, crop_cycle_id, batch_number, harvest_date, quantity, "
        "unit, created_at, updated_at) VALUES ('b1', 'c1', 'B-1', '2025-02-01', 3, 'kg', $1, $1)",
        json::array({kStamp}));
    // Comes last because it refers to cycle c1, item i1 and customer cu1. The total of 2 is the
    // quantity 1 times the unit price 2.
    db.execute(
        "INSERT INTO sales (id, crop_cycle_id, farm_id, inventory_id, customer_id, quantity, unit, "
        "unit_price, total_value, quality_grade, packaging_type, sale_date, customer_name, "
        "payment_terms, created_at, updated_at) VALUES ('s1', 'c1', $1, 'i1', 'cu1', 1, 'kg', 2, "
        "2, 'standard', 'bags', '2025-02-02', 'Ama', 'immediate', $2, $2)",
        values);
  }

  // The CASE has no ELSE, so every other account's token becomes NULL in the same statement and at
  // most one account is signed in. A role that is not a key of ids would be added there with an
  // empty id, which signs everyone out instead of failing.
  void act_as(const std::string& role) {
    db.execute("UPDATE users SET token = CASE WHEN id = $1 THEN 'session' END",
               json::array({ids[role]}));
  }
  void sign_out() { db.execute("UPDATE users SET token = NULL"); }

  // Sends the operation with no caller account named, so only the session decides who acts. Tests
  // about the account a window shows use dispatch_ordered with an ipc::Caller instead.
  ipc::Reply call(const std::string& operation, const json& args) {
    return dispatcher.dispatch("plugin:data|" + operation, args);
  }

  // Returns the first row, or a null value when nothing matches. Two nulls compare equal, so a
  // before-and-after comparison proves something only if the row exists. Braced values such as
  // {farm, ids["worker"]} become a JSON array, bound in order as $1 and $2.
  ordered_json one(const std::string& sql, const json& values = json::array()) {
    const auto rows = db.select(sql, values);
    return rows.empty() ? ordered_json() : rows[0];
  }

  // Declared before the dispatcher and therefore destroyed after it, since the operations were
  // registered with this database's service.
  DataDb db;
  ipc::Dispatcher dispatcher;
  std::map<std::string, std::string> ids;
  std::string farm;
};

// ---- 1. whole-row operations ------------------------------------------------------------------

TEST_F(Farmstead, CreateUserIfNotExistsNeverTakesOverAnAccount) {
  // Everything of an account but its session, which signing out here changes.
  constexpr char kAccountSql[] =
      "SELECT id, email, full_name, language_pref, password_hash, recovery_code_hash, "
      "must_change_password, created_at, updated_at FROM users WHERE id = $1";
  const ordered_json owner_before = one(kAccountSql, {ids["owner"]});
  const ordered_json manager_before = one(kAccountSql, {ids["manager"]});
  struct Attempt {
    const char* who;  // "" signed out
    json user;
  };
  // The first two attempts reuse the id of an existing account, once signed out and once from
  // another account. The last two bring an unused id with a taken e-mail that differs only in
  // capitals or surrounding spaces, so a plain text comparison of e-mails would let them through.
  const Attempt attempts[] = {
      {"", {{"id", ids["owner"]}, {"email", "thief@x"}, {"full_name", "Thief"}}},
      {"viewer", {{"id", ids["manager"]}, {"email", "viewer2@x"}, {"full_name", "Thief"}}},
      {"", {{"id", "fresh"}, {"email", "OWNER@F.GH"}, {"full_name", "Look-alike"}}},
      {"viewer", {{"id", "fresh"}, {"email", " manager@f.gh "}, {"full_name", "Look-alike"}}},
  };
  for (const Attempt& attempt : attempts) {
    if (*attempt.who)
      act_as(attempt.who);
    else
      sign_out();
    const auto reply =
        call("createUserIfNotExists", {{"user", attempt.user}, {"password", "Thief#pass99"}});
    EXPECT_FALSE(reply.ok) << attempt.user.dump();
  }
  // Checked apart from the replies, because a call could answer with an error after it had already
  // written something.
  EXPECT_EQ(one(kAccountSql, {ids["owner"]}), owner_before);
  EXPECT_EQ(one(kAccountSql, {ids["manager"]}), manager_before);
  EXPECT_TRUE(db.select("SELECT id FROM users WHERE id = 'fresh'").empty());
  // The caller's own row is answered unchanged.
  act_as("viewer");
  // The call below sends another e-mail and name for the viewer's own id and must still succeed.
  // Comparing the row before and after shows that the sent values were ignored, not saved.
  const ordered_json viewer_before = one(kAccountSql, {ids["viewer"]});
  EXPECT_TRUE(call("createUserIfNotExists",
                   {{"user", {{"id", ids["viewer"]}, {"email", "other@x"}, {"full_name", "V"}}}})
                  .ok);
  EXPECT_EQ(one(kAccountSql, {ids["viewer"]}), viewer_before);
  // A new account is still made.
  sign_out();
  EXPECT_TRUE(call("createUserIfNotExists",
                   {{"user", {{"id", "new"}, {"email", "new@f.gh"}, {"full_name", "New"}}},
                    {"password", "Brand#new22"}})
                  .ok);
  // Signing in with the new password shows that the account was stored with a usable password,
  // which the ok reply alone does not.
  EXPECT_TRUE(data::verify_user_credentials(db.service, "new@f.gh", "Brand#new22"));
}

TEST_F(Farmstead, SaveUserKeepsThePasswordAndWritesOnlyTheOwnRow) {
  act_as("owner");
  const ordered_json before = one("SELECT * FROM users WHERE id = $1", {ids["owner"]});
  // The row is sent without password_hash and recovery_code_hash. A save that replaced the whole
  // row would lose both, and the column comparison below would catch it.
  ordered_json row =
      one("SELECT id, email, full_name, language_pref, token, created_at, "
          "updated_at FROM users WHERE id = $1",
          {ids["owner"]});
  row["full_name"] = "Owner Renamed";
  ASSERT_TRUE(call("saveUser", {{"user", row}}).ok);
  const ordered_json after = one("SELECT * FROM users WHERE id = $1", {ids["owner"]});
  EXPECT_EQ(after["full_name"], "Owner Renamed");
  // updated_at is not in the list, as a save may change it.
  for (const char* column : {"password_hash", "recovery_code_hash", "token", "created_at"}) {
    EXPECT_EQ(after[column], before[column]) << column;
  }
  EXPECT_TRUE(data::verify_user_credentials(db.service, "owner@f.gh", kPassword));
  // Another account's row, or an e-mail another account has: refused.
  row["id"] = ids["manager"];
  EXPECT_EQ(call("saveUser", {{"user", row}}).error, "Not allowed");
  // The own id has to be put back first, otherwise the refusal for another account's row could
  // answer before the e-mail is looked at. The e-mail differs from the manager's only in capitals,
  // so the check has to ignore case.
  row["id"] = ids["owner"];
  row["email"] = "Manager@F.gh";
  EXPECT_EQ(call("saveUser", {{"user", row}}).error, "An account with this email already exists");
}

TEST_F(Farmstead, SaveFarmNeverDeletesRecordsOrMovesOwnership) {
  const auto counts = row_counts(db);
  const ordered_json row = one("SELECT * FROM farms WHERE id = $1", {farm});
  for (const char* who : {"owner", "manager"}) {
    act_as(who);
    // Each round starts from the row as first read, not from the previous round's result, so
    // created_at and the owner are compared with the original values.
    ordered_json changed = row;
    // In the manager's round this asks for the farm to be handed to the manager. The call must
    // succeed and save the name, yet leave owner_id as it was.
    changed["owner_id"] = ids[who];
    changed["name"] = std::string("Renamed by ") + who;
    const auto reply = call("saveFarm", {{"farm", changed}});
    EXPECT_TRUE(reply.ok) << who << ": " << reply.error;
    // Equality over every table also catches rows of other tables that went with the farm, as
    // could happen if the save deleted and re-inserted it. It allows no added rows either.
    EXPECT_EQ(row_counts(db), counts) << who;
    const ordered_json after = one("SELECT * FROM farms WHERE id = $1", {farm});
    EXPECT_EQ(after["owner_id"], ids["owner"]) << who;
    EXPECT_EQ(after["created_at"], row["created_at"]) << who;
    EXPECT_EQ(after["name"], changed["name"]) << who;
  }
  EXPECT_EQ(one("SELECT permission_type FROM farm_permissions WHERE farm_id = $1 AND user_id = $2",
                {farm, ids["manager"]})["permission_type"],
            "MANAGER");
  // An unknown id: refused signed out; otherwise a farm of the signed-in account.
  ordered_json fresh = row;
  fresh["id"] = "new-farm";
  fresh["name"] = "Fresh";
  // The row names the owner while the worker saves it. The new farm must belong to the worker, so
  // the owner is taken from the session and not from the row.
  fresh["owner_id"] = ids["owner"];
  sign_out();
  EXPECT_EQ(call("saveFarm", {{"farm", fresh}}).error, "Not allowed");
  EXPECT_TRUE(db.select("SELECT id FROM farms WHERE id = 'new-farm'").empty());
  act_as("worker");
  ASSERT_TRUE(call("saveFarm", {{"farm", fresh}}).ok);
  EXPECT_EQ(one("SELECT owner_id FROM farms WHERE id = 'new-farm'")["owner_id"], ids["worker"]);
  // Owning a farm takes two records, owner_id in farms and an OWNER row in farm_permissions, and
  // the save has to make both.
  EXPECT_EQ(one("SELECT permission_type FROM farm_permissions WHERE farm_id = 'new-farm' AND "
                "user_id = $1",
                {ids["worker"]})["permission_type"],
            "OWNER");
}

TEST_F(Farmstead, SaveFarmPermissionFollowsThePeopleRules) {
  // Builds the arguments of one call. The id is "p" for every account, whatever id its stored row
  // has, so an existing permission has to be found by farm and user.
  auto permission = [&](const std::string& who, const char* type, bool active = true) {
    return json{{"permission",
                 {{"id", "p"},
                  {"farm_id", farm},
                  {"user_id", ids[who]},
                  {"permission_type", type},
                  {"granted_at", kStamp},
                  {"is_active", active}}}};
  };
  auto role_of = [&](const std::string& who) {
    return one(
        "SELECT permission_type, is_active FROM farm_permissions WHERE farm_id = $1 AND "
        "user_id = $2",
        {farm, ids[who]});
  };
  act_as("owner");
  // The first two would leave the farm without an active owner, by a lower role and by switching
  // the row off. The third tries to hand out OWNER through this operation.
  const std::pair<json, const char*> refused[] = {
      {permission("owner", "VIEWER"), "A farm keeps at least one owner"},
      {permission("owner", "OWNER", false), "A farm keeps at least one owner"},
      {permission("viewer", "OWNER"), "Choose a role"},
  };
  for (const auto& [args, words] : refused) {
    const auto reply = call("saveFarmPermission", args);
    // Only a part of the message has to match. The arguments are printed because all three cases
    // share this line.
    EXPECT_NE(reply.error.find(words), std::string::npos) << args.dump() << ": " << reply.error;
  }
  EXPECT_EQ(role_of("owner")["permission_type"], "OWNER");
  act_as("manager");
  // A manager may not change the own role, lower the owner, or give an outsider the manager's own
  // level.
  for (const json& args : {permission("manager", "WORKER"), permission("owner", "VIEWER"),
                           permission("outsider", "MANAGER")}) {
    EXPECT_FALSE(call("saveFarmPermission", args).ok) << args.dump();
  }
  EXPECT_EQ(role_of("manager")["permission_type"], "MANAGER");
  // Null means that no row was found, so the refused grant did not leave a permission behind.
  EXPECT_TRUE(role_of("outsider").is_null());
  // Within a manager's own: allowed, and the row keeps its id.
  const auto id_before = one("SELECT id FROM farm_permissions WHERE user_id = $1", {ids["worker"]});
  ASSERT_TRUE(call("saveFarmPermission", permission("worker", "VIEWER")).ok);
  EXPECT_EQ(role_of("worker")["permission_type"], "VIEWER");
  EXPECT_EQ(one("SELECT id FROM farm_permissions WHERE user_id = $1", {ids["worker"]}), id_before);
  ASSERT_TRUE(call("saveFarmPermission", permission("worker", "VIEWER", false)).ok);
  // Switching a permission off keeps the row, with is_active stored as the integer 0.
  EXPECT_EQ(role_of("worker")["is_active"], 0);
  ASSERT_TRUE(call("saveFarmPermission", permission("outsider", "WORKER")).ok);
  EXPECT_EQ(role_of("outsider")["permission_type"], "WORKER");
  EXPECT_EQ(role_of("owner")["permission_type"], "OWNER");
  EXPECT_EQ(role_of("manager")["permission_type"], "MANAGER");
}

// ---- 5. who did it comes from the session ----------------------------------------------------

TEST_F(Farmstead, StockMovementsNameTheSignedInAccount) {
  // The worker is signed in while recordedBy names the owner, and the stored name must be the
  // worker's. The reason "used" tells this movement from the "delivery" one that the fixture made.
  act_as("worker");
  ASSERT_TRUE(call("updateInventoryQuantity", {{"itemId", "i1"},
                                               {"quantityChange", -2},
                                               {"reason", "used"},
                                               {"recordedBy", ids["owner"]}})
                  .ok);
  EXPECT_EQ(one("SELECT recorded_by FROM inventory_movements WHERE reason = 'used'")["recorded_by"],
            ids["worker"]);
}

// ---- 6. a window acts only as the account it shows ------------------------------------------

TEST_F(Farmstead, ACallNamingAnotherAccountIsRefused) {
  act_as("worker");
  // The first field of Caller says that the call names an account at all, the second which one.
  // With the first true and the second nullopt, the call comes from a page that shows nobody,
  // which differs from a call that names nothing.
  auto as = [&](const std::string& operation, const ordered_json& args,
                std::optional<std::string> account) {
    return dispatcher.dispatch_ordered("plugin:data|" + operation, args,
                                       ipc::Caller{true, std::move(account)});
  };
  const ordered_json summary = {{"farmId", farm}};
  EXPECT_TRUE(as("getFarmSummary", summary, ids["worker"]).ok);
  // A second sign-in on this computer: the worker's window must not act as the owner.
  act_as("owner");
  // One read, one delete, the question who is signed in, and the sign-out. All four must be
  // refused before they act; the task and the tokens are checked further down.
  for (const auto& [operation, args] : std::vector<std::pair<std::string, ordered_json>>{
           {"getFarmSummary", summary},
           {"deleteTask", {{"taskId", "k1"}}},
           {"getCurrentUser", ordered_json::object()},
           {"clearUserTokens", ordered_json::object()}}) {
    EXPECT_EQ(as(operation, args, ids["worker"]).error, data::kOtherAccount) << operation;
  }
  // A page that shows nobody does not match the owner's session either, so it may not read the
  // farm.
  EXPECT_EQ(as("getFarmSummary", summary, std::nullopt).error, data::kOtherAccount);
  EXPECT_TRUE(as("getFarmSummary", summary, ids["owner"]).ok);
  // A page that shows nobody may still sign in.
  EXPECT_TRUE(
      as("verifyUserCredentials", {{"email", "worker@f.gh"}, {"password", kPassword}}, std::nullopt)
          .ok);
  EXPECT_EQ(one("SELECT COUNT(*) AS n FROM tasks WHERE id = 'k1'")["n"], 1);
  // Some account still has a token, so the refused clearUserTokens signed nobody out.
  EXPECT_FALSE(db.select("SELECT id FROM users WHERE token IS NOT NULL").empty());

  // The wire format: "account" beside cmd and args, text or null.
  const auto parsed = ipc::parse_call(R"({"cmd":"x","args":{},"account":"u1"})");
  // parse_call returns either a Call or a text. The ASSERT has to come first because std::get
  // throws when the other one is held.
  ASSERT_TRUE(std::holds_alternative<ipc::Call>(parsed));
  EXPECT_TRUE(std::get<ipc::Call>(parsed).caller.named);
  EXPECT_EQ(std::get<ipc::Call>(parsed).caller.account, "u1");
  EXPECT_TRUE(std::holds_alternative<std::string>(ipc::parse_call(R"({"cmd":"x","account":5})")));
}

// ---- 7. accounts and guessing ------------------------------------------------------------------

TEST_F(Farmstead, SignedOutLookUpsAnswerNothingButTheAccountJustAccepted) {
  sign_out();
  // A known and an unknown e-mail get the same null answer, so a signed-out caller cannot find out
  // which addresses have an account.
  EXPECT_TRUE(call("getUserByEmail", {{"email", "owner@f.gh"}}).value.is_null());
  EXPECT_TRUE(call("getUserByEmail", {{"email", "nobody@f.gh"}}).value.is_null());
  // The accepted password is what opens the look-up that follows. The sequence is the one of
  // signing in: check the password, read the account, then set its session token, all before any
  // session exists.
  ASSERT_TRUE(call("verifyUserCredentials", {{"email", "owner@f.gh"}, {"password", kPassword}})
                  .value.get<bool>());
  const auto row = call("getUserByEmail", {{"email", "owner@f.gh"}}).value;
  ASSERT_TRUE(row.is_object());
  EXPECT_EQ(row["id"], ids["owner"]);
  EXPECT_FALSE(row.contains("password_hash"));
  // Only that account.
  EXPECT_TRUE(call("getUserByEmail", {{"email", "manager@f.gh"}}).value.is_null());
  EXPECT_TRUE(call("setUserSessionToken", {{"userId", ids["owner"]}}).ok);
}

TEST_F(Farmstead, RepeatedFailuresWaitUpToThirtySeconds) {
  auto now = std::chrono::steady_clock::now();
  // The clock reads the local variable now by reference, so adding to now moves time forward
  // without sleeping. The test must not return early, or the clock would go on pointing at a
  // variable that is gone.
  data::attempts::set_clock_for_tests([&] { return now; });
  auto sign_in = [&](const char* password) {
    return call("verifyUserCredentials", {{"email", "OWNER@f.gh"}, {"password", password}});
  };
  // The first kFreeFailures wrong passwords get a plain false and no wait.
  for (int i = 0; i < data::attempts::kFreeFailures; ++i) {
    EXPECT_FALSE(sign_in("Wrong#pass1").value.get<bool>()) << i;
  }
  // Then a growing wait, stated in seconds, even for the right password.
  std::vector<std::string> waits;
  // Each round first tries the right password, which is refused with the current wait. Moving the
  // clock 31 seconds passes even the longest wait of 30, so the wrong password is really checked
  // and raises the next wait. The first round gives 1 second, the second 2, the last 30; those
  // between are not compared.
  for (int i = 0; i < 8; ++i) {
    const auto refused = sign_in(kPassword);
    waits.push_back(refused.error);
    now += std::chrono::seconds(31);
    EXPECT_FALSE(sign_in("Wrong#pass1").value.get<bool>());
  }
  EXPECT_EQ(waits.front(), data::attempts::wait_message(1));
  EXPECT_EQ(waits[1], data::attempts::wait_message(2));
  EXPECT_EQ(waits.back(), data::attempts::wait_message(30));
  // Another e-mail is not held back; a success starts the count again.
  EXPECT_TRUE(call("verifyUserCredentials", {{"email", "manager@f.gh"}, {"password", kPassword}})
                  .value.get<bool>());
  now += std::chrono::seconds(31);
  EXPECT_TRUE(sign_in(kPassword).value.get<bool>());
  // One failure after the success does not hold back the right password in the next line. Had the
  // old count been kept, that sign-in would have met a wait.
  EXPECT_FALSE(sign_in("Wrong#pass1").value.get<bool>());
  EXPECT_TRUE(sign_in(kPassword).value.get<bool>());
  // Recovery codes count the same way.
  for (int i = 0; i < data::attempts::kFreeFailures; ++i) {
    call("resetPasswordWithRecoveryCode",
         {{"email", "viewer@f.gh"}, {"recoveryCode", "AAAA-BBBB"}, {"newPassword", "Fresh#pass9"}});
  }
  EXPECT_EQ(call("resetPasswordWithRecoveryCode", {{"email", "viewer@f.gh"},
                                                   {"recoveryCode", "AAAA-BBBB"},
                                                   {"newPassword", "Fresh#pass9"}})
                .error,
            data::attempts::wait_message(1));
  // Has to run before now goes out of scope, because the clock set above refers to it.
  data::attempts::set_clock_for_tests(nullptr);
  data::attempts::reset_for_tests();
}

TEST(CommonPasswords, TheListIsLargeSortedAndCatchesTheProbesExamples) {
  EXPECT_GE(data::password::kCommonPasswordCount, 10000u);
  // The order is by bytes, as string_view compares, so capitals sort before small letters.
  EXPECT_TRUE(
      std::is_sorted(data::password::kCommonPasswords,
                     data::password::kCommonPasswords + data::password::kCommonPasswordCount,
                     [](std::string_view a, std::string_view b) { return a < b; }));
  // "Password2" stands beside "password2" to show that a capital letter does not get a common
  // password accepted.
  for (const char* common : {"aaaaaaaa", "password2", "qwerty1234", "Password2", "iloveyou"}) {
    EXPECT_EQ(data::password::new_password_error(common),
              std::optional<std::string>(data::password::kTooCommon))
        << common;
  }
  EXPECT_EQ(data::password::new_password_error("Cassava#harvest7"), std::nullopt);
}

// An account with an scrypt value costs what the others cost.
TEST(PasswordTiming, ScryptAccountsCostLikeTheOthers) {
  const std::string scrypt =
      "scrypt$15$8$1$BP11KrVO88nT8ZJPCX9V5g==$UuUnGtizH8b+jZyTuw0oGnNeXhVtcPoPL9V0s1sc3cY=";
  const std::string argon = data::password::hash("Secret#1");
  // Uses the steady clock, which a change of the system time does not move.
  auto time_ms = [](const std::function<void()>& action) {
    const auto started = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
        .count();
  };
  // Keeps the shortest of seven runs, since other load on the machine can only make a run longer.
  // The start value of 1e9 ms is above any real run, so the first one replaces it.
  double a = 1e9, s = 1e9, none = 1e9;
  // The three are timed in turn within each round, so a busy spell does not fall on one of them
  // alone.
  for (int i = 0; i < 7; ++i) {
    a = std::min(a, time_ms([&] { data::password::verify("Wrong#1", argon); }));
    s = std::min(s, time_ms([&] { data::password::verify("Wrong#1", scrypt); }));
    none = std::min(none, time_ms([&] { data::password::verify_nothing("Wrong#1"); }));
  }
  // The limits are about three quarters and four thirds of the other cost: if that is 100 ms, the
  // scrypt check must take between 75 and 133 ms. Both sides matter, as a faster answer would give
  // the kind of account away just as a slower one would.
  EXPECT_GT(s, a * 0.75) << s << " ms against " << a << " ms";
  EXPECT_LT(s, a * 1.33) << s << " ms against " << a << " ms";
  // The same limits hold for the check made without a stored value, so the time of the answer does
  // not show that there was nothing to compare with.
  EXPECT_GT(none, a * 0.75) << none << " ms against " << a << " ms";
  EXPECT_LT(none, a * 1.33) << none << " ms against " << a << " ms";
}

// ---- 2. the property over the rights table -----------------------------------------------------

// Operations outside the property: the host commands that replace or read the whole file are
// registered by the host (register_data_safety_api), not by register_data_api.
bool whole_file_command(const std::string& operation) {
  static const std::set<std::string> kHost = {
      "getStartupState",   "getUpgradeProgress", "startEmptyDatabase", "listBackups",
      "createBackup",      "restoreBackup",      "exportArchive",      "readExport",
      "beginImportUpload", "appendImportUpload", "importUpload"};
  return kHost.contains(operation);
}

struct EveryOperation : Farmstead {
  // Valid arguments by name: the fixture's records, the owner's own rows as whole-row records.
  json value_for(const ipc::Arg& arg) {
    static const std::map<std::string, std::string> kIds = {
        {"cycleId", "c1"},
        {"itemId", "i1"},
        {"inventoryId", "i1"},
        {"taskId", "k1"},
        {"animalId", "a1"},
        {"workerId", "w1"},
        {"equipmentId", "e1"},
        {"expenseId", "x1"},
        {"customerId", "cu1"},
        {"cropTypeId", "t1"},
        {"email", "owner@f.gh"},
        {"password", kPassword},
        {"currentPassword", kPassword},
        {"newPassword", "Fresh#pass9"},
        {"fullName", "Owner"},
        {"name", "Shared"},
        {"reason", "count"},
        {"role", "VIEWER"},
        {"recordType", "note"},
        {"token", "session"},
    };
    if (arg.name == "farmId") return farm;
    if (arg.name == "userId") return ids["owner"];
    if (arg.name == "batchId" || arg.name == "harvestBatchId") return batch;
    if (arg.name == "saleId") return sale;
    if (arg.name == "entryId") return entry;
    if (const auto found = kIds.find(arg.name); found != kIds.end()) return found->second;
    // Not static, unlike kIds, because the statements contain the farm and owner ids, which are
    // new for every fixture.
    const std::map<std::string, std::string> kRows = {
        {"farm", "SELECT * FROM farms WHERE id = '" + farm + "'"},
        {"user",
         "SELECT id, email, full_name, language_pref, token, created_at, updated_at "
         "FROM users WHERE id = '" +
             ids["owner"] + "'"},
        {"permission", "SELECT * FROM farm_permissions WHERE user_id = '" + ids["owner"] + "'"},
        {"settings", "SELECT * FROM farm_settings"},
        {"profile", "SELECT * FROM profiles"},
        {"cycle", "SELECT * FROM crop_cycles"},
        {"cropType", "SELECT * FROM crop_types"},
        {"customer", "SELECT * FROM customers"},
        {"task", "SELECT * FROM tasks"},
    };
    if (const auto found = kRows.find(arg.name); found != kRows.end()) {
      // Read at the time of the call, so the row carries what earlier operations changed. If the
      // table is empty by then, the argument falls through to the default for its kind.
      const auto row = one(found->second);
      if (row.is_object()) return row;
    }
    switch (arg.kind) {
      case ipc::ArgKind::kNumber:
        return 1;
      case ipc::ArgKind::kBoolean:
        return true;
      case ipc::ArgKind::kObject:
        return json::object();
      case ipc::ArgKind::kArray:
        return json::array();
      default:
        return "x";
    }
  }

  // Fills in every declared argument, and gives an empty object when the dispatcher has no
  // declaration for the operation.
  json args_for(const std::string& operation) {
    json args = json::object();
    const auto* declared = dispatcher.args_of(std::string(data::api::kPrefix) + operation);
    if (!declared) return args;
    for (const ipc::Arg& arg : *declared) args[arg.name] = value_for(arg);
    return args;
  }

  // Used by value_for, so a test must set them before it calls args_for; until then those
  // arguments are empty strings.
  std::string batch, sale, entry;
};

TEST_F(EveryOperation, NoOperationLowersARowCountButTheDeletesWhichKeepAnEntry) {
  batch = "b1";
  sale = "s1";
  act_as("owner");
  // One entry of Recently deleted to restore.
  db.execute(
      "INSERT INTO expenses (id, farm_id, description, category, amount, date, created_at, "
      "updated_at) VALUES ('x2', $1, 'Fuel', 'fuel', 5, '2025-01-01', $2, $2)",
      json::array({farm, kStamp}));
  // Deletes an expense of its own, x2, so that x1 is still there when the loop reaches
  // deleteExpense.
  ASSERT_TRUE(call("deleteExpense", {{"expenseId", "x2"}}).ok);
  entry = one("SELECT id FROM deleted_records")["id"].get<std::string>();

  const auto operations = data::classified_operations();
  // Without a lower limit, an empty list would let the loop below pass without checking anything.
  ASSERT_GT(operations.size(), 100u);
  int ran = 0;
  int succeeded = 0;
  int deletes = 0;
  // All operations share one database and run in the order of the list, so each one sees what
  // those before it added, changed or deleted.
  for (const std::string& operation : operations) {
    if (whole_file_command(operation)) continue;
    SCOPED_TRACE(operation);
    // Every operation is registered: a new one in the rights table falls under this at once.
    ASSERT_TRUE(dispatcher.has(std::string(data::api::kPrefix) + operation));
    // Repeated for each operation, because an earlier one, such as clearUserTokens, may have ended
    // the session.
    act_as("owner");
    const json args = args_for(operation);
    const auto before = row_counts(db);
    const auto reply = call(operation, args);
    const auto after = row_counts(db);
    ++ran;
    if (reply.ok) ++succeeded;
    // A delete that ran may lower the counts of what it removed, and must keep an entry; a
    // restore takes its entry out of Recently deleted as it puts the rows back.
    const bool deleted = reply.ok && operation.starts_with("delete");
    const bool restored = reply.ok && operation == "restoreDeletedRecord";
    for (const auto& [table, count] : before) {
      if (deleted && table != "deleted_records" && table != "change_log") continue;
      // If Recently deleted holds 3 entries before a restore, 2 are enough afterwards. Any other
      // table must hold at least as many rows as before, and more is fine, since operations may
      // add some.
      const long long least = restored && table == "deleted_records" ? count - 1 : count;
      EXPECT_GE(after.at(table), least) << table << " after " << args.dump() << ": " << reply.error;
    }
    // The whole-row writes get the farm's and the owner's own rows: they must go through.
    static const std::set<std::string> kWholeRows = {"saveFarm", "saveUser", "saveFarmPermission",
                                                     "saveFarmSettings", "saveUserProfile"};
    if (kWholeRows.contains(operation)) {
      EXPECT_TRUE(reply.ok) << args.dump() << ": " << reply.error;
    }
    if (deleted) {
      ++deletes;
      // Exactly one entry for each delete, however many rows went with the record.
      EXPECT_EQ(after.at("deleted_records"), before.at("deleted_records") + 1);
    } else if (operation.starts_with("delete")) {
      // A refused delete lowers no count and would pass unnoticed, so it is reported as a failure
      // of its own.
      ADD_FAILURE() << "a delete with valid arguments was refused: " << args.dump() << ": "
                    << reply.error;
    }
  }
  EXPECT_GT(ran, 100);
  // Most run through: the property is not met by refusing everything.
  EXPECT_GT(succeeded, ran / 2);
  EXPECT_GE(deletes, 7);
}

}  // namespace
