// Who may call what: identity from the session row, farms by the account's active permission and
// its role, checked in front of every data operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "data/access/access_guard.h"
#include "data/access/farm_scope.h"
#include "data/accounts/attempts.h"
#include "data/accounts/password.h"
#include "data/accounts/users.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "data/safety/data_safety.h"
#include "schema/migrations.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing_support::DataDb;

// One fixed time for the rows inserted by hand, so they do not depend on the clock.
constexpr char kStamp[] = "2025-01-01T00:00:00.000Z";

// Farm A's records, one of each kind a call can name by id.
constexpr const char* kFarmRecordsSql[] = {
    "INSERT INTO crop_types (id, farm_id, name, created_at, updated_at) "
    "VALUES ('t1', $1, 'Yam', $2, $2)",
    "INSERT INTO crop_cycles (id, farm_id, crop_type_id, created_at, updated_at) "
    "VALUES ('c1', $1, 't1', $2, $2)",
    "INSERT INTO harvest_batches (id, crop_cycle_id, batch_number, harvest_date, quantity, unit, "
    "notes, created_at, updated_at) VALUES ('b1', 'c1', 'B-1', '2025-01-01', 10, 'kg', $1, $2, $2)",
    "INSERT INTO inventory (id, farm_id, product_name, product_type, unit, created_at, "
    "updated_at) VALUES ('i1', $1, 'Yam', 'finished_goods', 'kg', $2, $2)",
    "INSERT INTO sales (id, crop_cycle_id, farm_id, quantity, unit, unit_price, total_value, "
    "quality_grade, packaging_type, sale_date, customer_name, payment_terms, created_at, "
    "updated_at) VALUES ('s1', 'c1', $1, 1, 'kg', 2, 2, 'A', 'bag', '2025-01-02', 'Kofi', 'cash', "
    "$2, $2)",
    "INSERT INTO processing (id, crop_cycle_id, farm_id, quantity, processing_type, "
    "processing_method, output_unit, processing_start_date, processing_location, created_at, "
    "updated_at) VALUES ('p1', 'c1', $1, 1, 'drying', 'sun', 'kg', '2025-01-02', 'yard', $2, $2)",
    "INSERT INTO livestocks (id, farm_id, type, acquisition_date, notes) VALUES ('a1', $1, 'goat', "
    "'2025-01-01', $2)",
    "INSERT INTO workers (id, farm_id, name, role, join_date, created_at, updated_at) "
    "VALUES ('w1', $1, 'Ama', 'hand', '2025-01-01', $2, $2)",
    "INSERT INTO tasks (id, farm_id, title, created_date, created_at, updated_at) "
    "VALUES ('k1', $1, 'Weed', '2025-01-01', $2, $2)",
    "INSERT INTO equipment (id, farm_id, name, type, created_at, updated_at) "
    "VALUES ('e1', $1, 'Hoe', 'tool', $2, $2)",
    "INSERT INTO expenses (id, farm_id, description, category, amount, date, created_at, "
    "updated_at) VALUES ('x1', $1, 'Seed', 'seeds', 5, '2025-01-01', $2, $2)",
};

// googletest builds a new fixture for each test, so no test sees another's changes. The owner
// created farm A, the viewer holds a VIEWER permission on it, and the stranger has no permission
// there.
struct AccessTest : ::testing::Test {
  AccessTest() {
    data::register_data_api(dispatcher, db.service);
    data::register_data_safety_api(dispatcher, safety);
    // Goes in after both sets of operations are registered, in front of the calls the tests make.
    data::guard_data_api(dispatcher, db.service);
    owner = data::create_local_user(db.service, "owner@x", "Owner#123", "Owner")["id"];
    farm = data::create_farm(db.service, owner, "Farm A", std::nullopt, std::nullopt).id;
    // The array's order matters, as later rows name earlier ones (c1 names t1, b1 names c1). Each
    // statement is bound to the same two values, so one without a column for a value keeps it in
    // notes: b1 has no farm_id and belongs to farm A only through its crop cycle.
    for (const char* sql : kFarmRecordsSql) db.execute(sql, json::array({farm, kStamp}));
    // Names batch b1, so it comes after the loop that inserts it.
    db.execute(
        "INSERT INTO repackaging (id, harvest_batch_id, farm_id, original_quantity, "
        "original_unit, package_size, package_unit, total_packages, packages_per_original_unit, "
        "packaging_type, repackaging_date, created_at, updated_at) VALUES ('r1', 'b1', $1, 1, "
        "'kg', 1, 'kg', 1, 1, 'bag', '2025-01-02', $2, $2)",
        json::array({farm, kStamp}));
    stranger = data::create_local_user(db.service, "stranger@x", "Stranger#1", "Stranger")["id"];
    viewer = data::create_local_user(db.service, "viewer@x", "Viewer#1", "Viewer")["id"];
    db.grant(viewer, farm, "VIEWER");
  }

  // The test's own way in: the session row, as a sign-in leaves it.
  void act_as(const std::string& user_id) {
    // CASE without ELSE yields NULL, so this one statement signs the given user in and everyone
    // else out. An id that matches no row leaves nobody signed in.
    db.execute("UPDATE users SET token = CASE WHEN id = $1 THEN 'session' END",
               json::array({user_id}));
  }

  // Goes through the dispatcher, and so through the guard. The direct data:: calls in these tests
  // bypass it, which is why they can set up and inspect any account.
  ipc::Reply call(const std::string& operation, const json& args) {
    return dispatcher.dispatch("plugin:data|" + operation, args);
  }

  DataDb db;
  // Built from db, so it must be declared after it: members are constructed in declaration order
  // and destroyed in reverse.
  data::DataSafety safety{db.service, db.dir.path(), schema::versioned_migrations(), "0"};
  ipc::Dispatcher dispatcher;
  std::string owner, stranger, viewer, farm;
};

// One call tried by each account in turn. A stranger must get exactly the not_found text; writes
// decides whether the viewer must be refused or let through.
struct Case {
  const char* operation;
  json args;  // "FARM" stands for farm A's id
  const char* not_found;
  bool writes;
};

// Works on its own copy, so the shared case table keeps its placeholders. Nested objects are
// followed, arrays are not: {"settings": {"farm_id": "FARM"}} has its inner value replaced by the
// recursive call.
json with_farm(json args, const std::string& farm) {
  for (auto& [key, value] : args.items()) {
    if (value == "FARM") value = farm;
    if (value.is_object()) value = with_farm(value, farm);
  }
  return args;
}

// Holds two more placeholders, SELF and OWN, which the scoping test fills in because they depend
// on who is calling. Many writes carry an empty form or empty changes: the refusal is expected to
// come from the access check, whatever the fields hold.
const std::vector<Case>& cases() {
  static const std::vector<Case> kCases = {
      {"getCropCyclesByFarm", {{"farmId", "FARM"}}, "Farm not found", false},
      {"getFarmSummary", {{"farmId", "FARM"}}, "Farm not found", false},
      {"searchFarm", {{"farmId", "FARM"}, {"query", "yam"}}, "Farm not found", false},
      {"getFarmSettings", {{"farmId", "FARM"}}, "Farm not found", false},
      {"getCropCycle", {{"cycleId", "c1"}}, "Crop cycle not found", false},
      {"listCropRecordsPage", {{"cycleId", "c1"}}, "Crop cycle not found", false},
      {"getCropType", {{"cropTypeId", "t1"}}, "Crop type not found", false},
      {"traceBatch", {{"batchId", "b1"}}, "Harvest batch not found", false},
      {"traceSale", {{"saleId", "s1"}}, "Sale not found", false},
      {"getInventoryMovements", {{"itemId", "i1"}}, "Inventory item not found", false},
      {"createWorker",
       {{"farmId", "FARM"}, {"name", "Kwame"}, {"role", "hand"}, {"joinDate", "2025-01-01"}},
       "Farm not found",
       true},
      {"createExpense", {{"farmId", "FARM"}, {"expense", json::object()}}, "Farm not found", true},
      {"updateFarmSettings",
       {{"userId", "SELF"}, {"farmId", "FARM"}, {"changes", {{"currency", "EUR"}}}},
       "Farm not found",
       true},
      {"saveFarmSettings", {{"settings", {{"farm_id", "FARM"}}}}, "Farm not found", true},
      {"updateCropCycle",
       {{"cycle", {{"id", "c1"}}}, {"form", json::object()}},
       "Crop cycle not found",
       true},
      {"createCropRecord",
       {{"cycle", {{"id", "c1"}}}, {"recordType", "note"}},
       "Crop cycle not found",
       true},
      {"deleteCropCycle", {{"cycleId", "c1"}}, "Crop cycle not found", true},
      {"updateCropType",
       {{"cropTypeId", "t1"}, {"form", json::object()}},
       "Crop type not found",
       true},
      {"createHarvestBatch",
       {{"cycleId", "c1"}, {"batchNumber", "B-2"}, {"harvest", json::object()}},
       "Crop cycle not found",
       true},
      {"updateRepackagingRecord",
       {{"repackagingId", "r1"}, {"changes", json::object()}},
       "Repackaging record not found",
       true},
      {"updateInventoryItem",
       {{"itemId", "i1"}, {"changes", json::object()}},
       "Inventory item not found",
       true},
      {"recordInventoryLoss",
       {{"itemId", "i1"}, {"quantityLost", 1}, {"lossType", "spoiled"}, {"reason", "rot"}},
       "Inventory item not found",
       true},
      {"updateSalePaymentStatus",
       {{"saleId", "s1"}, {"paymentStatus", "paid"}},
       "Sale not found",
       true},
      {"updateProcessingStatus",
       {{"processingId", "p1"}, {"status", "completed"}},
       "Processing record not found",
       true},
      {"deleteLivestock", {{"animalId", "a1"}}, "Animal not found", true},
      {"updateWorker", {{"workerId", "w1"}, {"changes", json::object()}}, "Worker not found", true},
      {"deleteTask", {{"taskId", "k1"}}, "Task not found", true},
      {"deleteEquipment", {{"equipmentId", "e1"}}, "Equipment not found", true},
      {"updateExpense",
       {{"expenseId", "x1"}, {"changes", json::object()}},
       "Expense not found",
       true},
      // Another farm's records named inside a record of one's own farm.
      {"recordSale",
       {{"farmId", "OWN"}, {"sale", {{"inventory_id", "i1"}}}},
       "Inventory item not found",
       true},
  };
  return kCases;
}

// Fails, naming the operation, when one is registered without being added to the guard's
// classification.
TEST_F(AccessTest, EveryDataOperationIsClassified) {
  for (const std::string& name : dispatcher.names()) {
    if (!name.starts_with("plugin:data|")) continue;
    // 12 is the length of "plugin:data|", which leaves the bare operation name.
    EXPECT_TRUE(data::is_classified(name.substr(12))) << name;
  }
  // Shows that the check can say no; otherwise the loop above would pass even if is_classified
  // accepted any name.
  EXPECT_FALSE(data::is_classified("noSuchOperation"));
}

// A farm without the account's permission, and every record of it, is "not found"; a viewer
// reads but every write of that farm is refused; the owner passes the guard.
TEST_F(AccessTest, FarmsAreScopedToPermissionAndRole) {
  // Makes the stranger the owner of a farm, so the case shows that rights on one farm open nothing
  // on another. The recordSale case also needs it.
  const std::string own_farm =
      data::create_farm(db.service, stranger, "Own", std::nullopt, std::nullopt).id;
  for (const Case& c : cases()) {
    // Fills the placeholders for the account about to call. SELF becomes the caller's own id, so
    // updateFarmSettings is judged on its farm and not refused for naming another account. Only
    // top-level values are replaced here.
    auto args_for = [&](const std::string& user) {
      json args = with_farm(c.args, farm);
      for (auto& [key, value] : args.items()) {
        if (value == "SELF") value = user;
        if (value == "OWN") value = own_farm;
      }
      return args;
    };
    // The two texts an access refusal can have for this case; an allowed call must return neither.
    const std::string refusals[] = {c.not_found, data::kRoleRefused};

    act_as(stranger);
    const auto stranger_reply = call(c.operation, args_for(stranger));
    EXPECT_FALSE(stranger_reply.ok) << c.operation;
    // The exact text matters: a stranger is told the record does not exist, not that it belongs to
    // someone else.
    EXPECT_EQ(stranger_reply.error, c.not_found) << c.operation;

    // This case names the stranger's own farm, where the viewer and the owner have no permission,
    // so their replies would not test the record named inside the sale.
    if (std::string(c.operation) == "recordSale") continue;
    act_as(viewer);
    const auto viewer_reply = call(c.operation, args_for(viewer));
    if (c.writes) {
      EXPECT_EQ(viewer_reply.error, data::kRoleRefused) << c.operation;
    } else {
      // A read only has to get past the access check. It may still fail for another reason, so ok
      // is not required.
      EXPECT_TRUE(std::find(std::begin(refusals), std::end(refusals), viewer_reply.error) ==
                  std::end(refusals))
          << c.operation << ": " << viewer_reply.error;
    }

    if (c.writes) continue;  // the owner's writes would change what the next cases name
    act_as(owner);
    const auto owner_reply = call(c.operation, args_for(owner));
    EXPECT_TRUE(std::find(std::begin(refusals), std::end(refusals), owner_reply.error) ==
                std::end(refusals))
        << c.operation << ": " << owner_reply.error;
  }
  // Nothing the refused writes named changed.
  EXPECT_EQ(db.select("SELECT id FROM crop_cycles").size(), 1u);
  // Still w1 alone: a createWorker that got through would have left two rows.
  EXPECT_EQ(db.select("SELECT id FROM workers").size(), 1u);
  // Likewise, a deleteLivestock that got through would have left none.
  EXPECT_EQ(db.select("SELECT id FROM livestocks").size(), 1u);
}

TEST_F(AccessTest, NoOneSignedInReachesNoFarm) {
  db.execute("UPDATE users SET token = NULL");
  // Cycle c1 exists, yet a caller without a session gets the same answer as one without
  // permission.
  EXPECT_EQ(call("getCropCycle", {{"cycleId", "c1"}}).error, "Crop cycle not found");
  // An operation on an account has no record to hide, so it is refused outright.
  EXPECT_EQ(call("getFarmsForUser", {{"userId", owner}}).error, "Not allowed");
}

// The viewer who once made itself OWNER and set the owner's password through arguments.
TEST_F(AccessTest, ArgumentsNamingAnotherAccountAreRefused) {
  act_as(viewer);
  // Pairs of operation and arguments. They name another account at the top level or inside an
  // object, write a token or password hash directly (on the viewer's own row too), create accounts
  // that already carry credentials, raise the viewer's own role, and ask for someone else's
  // session.
  const json attempts[][2] = {
      {"getFarmsForUser", {{"userId", owner}}},
      {"createFarm", {{"userId", owner}, {"name", "Mine now"}}},
      {"updateFarm", {{"userId", owner}, {"farmId", farm}, {"name", "Renamed"}}},
      {"getUserProfile", {{"userId", owner}}},
      {"getOrCreateUserProfile", {{"userId", owner}, {"fullName", "X"}}},
      {"saveUserProfile", {{"profile", {{"user_id", owner}}}}},
      {"changeUserPassword",
       {{"userId", owner}, {"currentPassword", "x"}, {"newPassword", "New#Pass1"}}},
      {"saveUser", {{"user", {{"id", owner}, {"email", "owner@x"}}}}},
      {"saveUserWithPassword", {{"user", {{"id", owner}}}, {"password", "Mine#123"}}},
      {"updateUserAuth", {{"email", "owner@x"}, {"token", "t"}}},
      {"updateUserAuth",
       {{"email", "viewer@x"}, {"token", "t"}, {"passwordHash", data::password::hash("x")}}},
      {"saveUser", {{"user", {{"id", viewer}, {"password_hash", data::hash_password("x")}}}}},
      {"createUserIfNotExists",
       {{"user", {{"id", "n"}, {"email", "n@x"}, {"password_hash", data::hash_password("x")}}}}},
      {"createUserIfNotExists", {{"user", {{"id", "n"}, {"email", "n@x"}, {"token", "t"}}}}},
      {"saveFarmPermission",
       {{"permission",
         {{"id", "p"}, {"farm_id", farm}, {"user_id", viewer}, {"permission_type", "OWNER"}}}}},
      {"setUserSessionToken", {{"userId", owner}}},
  };
  // The attempts run one after another on the same database with the viewer signed in throughout,
  // so the checks after the loop cover their combined effect.
  for (const auto& [operation, args] : attempts) {
    const auto reply = call(operation.get<std::string>(), args);
    EXPECT_FALSE(reply.ok) << operation << " " << args.dump();
    // Either refusal will do, since some attempts name an account and others a farm role.
    EXPECT_TRUE(reply.error == "Not allowed" || reply.error == data::kRoleRefused)
        << operation << ": " << reply.error;
  }
  EXPECT_EQ(db.select("SELECT id FROM users WHERE token IS NOT NULL")[0]["id"], viewer);
  // The first password still works, so neither changeUserPassword nor saveUserWithPassword
  // replaced it.
  EXPECT_TRUE(data::verify_user_credentials(db.service, "owner@x", "Owner#123"));
  EXPECT_EQ(db.select("SELECT name FROM farms WHERE id = $1", json::array({farm}))[0]["name"],
            "Farm A");
  // The permission saved in the attempts asked for OWNER, so VIEWER here shows that it was not
  // written.
  EXPECT_EQ(db.select("SELECT permission_type FROM farm_permissions WHERE user_id = $1",
                      json::array({viewer}))[0]["permission_type"],
            "VIEWER");
  // Both createUserIfNotExists attempts used this address.
  EXPECT_TRUE(db.select("SELECT id FROM users WHERE email = 'n@x'").empty());

  // One's own account is reachable.
  EXPECT_TRUE(call("getFarmsForUser", {{"userId", viewer}}).ok);
  // Refused above with the owner's id and allowed with the viewer's own: the account named makes
  // the difference, not the operation.
  EXPECT_TRUE(call("getOrCreateUserProfile", {{"userId", viewer}, {"fullName", "V"}}).ok);
}

// Signing in cannot be skipped: a session starts after this process checked the password.
TEST_F(AccessTest, SessionStartsOnlyAfterAFreshCredentialCheck) {
  // Starts with nobody signed in, so the first request cannot pass as the renewal of a running
  // session.
  db.execute("UPDATE users SET token = NULL");
  EXPECT_EQ(call("setUserSessionToken", {{"userId", owner}}).error, "Not allowed");

  // A wrong password is an ordinary answer of false and not an error, so the value is what has to
  // be checked.
  ASSERT_EQ(call("verifyUserCredentials", {{"email", "owner@x"}, {"password", "Wrong#1"}}).value,
            false);
  // A failed check must not count as proof.
  EXPECT_EQ(call("setUserSessionToken", {{"userId", owner}}).error, "Not allowed");

  ASSERT_EQ(call("verifyUserCredentials", {{"email", "owner@x"}, {"password", "Owner#123"}}).value,
            true);
  // The grant names the account that proved its password, and no other.
  EXPECT_EQ(call("setUserSessionToken", {{"userId", viewer}}).error, "Not allowed");
  // The password is checked again so that the next request has fresh proof, whatever the refused
  // one did to the earlier proof.
  ASSERT_EQ(call("verifyUserCredentials", {{"email", "owner@x"}, {"password", "Owner#123"}}).value,
            true);
  const auto started = call("setUserSessionToken", {{"userId", owner}});
  ASSERT_TRUE(started.ok) << started.error;
  // The signed-in account renews its own; the next sign-in ends the previous session.
  EXPECT_TRUE(call("setUserSessionToken", {{"userId", owner}}).ok);
  ASSERT_EQ(call("verifyUserCredentials", {{"email", "viewer@x"}, {"password", "Viewer#1"}}).value,
            true);
  ASSERT_TRUE(call("setUserSessionToken", {{"userId", viewer}}).ok);
  const auto holders = db.select("SELECT id FROM users WHERE token IS NOT NULL");
  // Exactly one holder: starting the viewer's session must also clear the owner's token.
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_EQ(holders[0]["id"], viewer);
  // The owner proved the password earlier in this test, but that proof does not last: once the
  // session has passed to the viewer, a new check is needed.
  EXPECT_EQ(call("setUserSessionToken", {{"userId", owner}}).error, "Not allowed");

  // Sign-up signs the new account in, alone.
  const auto made =
      call("createLocalUser", {{"email", "new@x"}, {"password", "New#Pass1"}, {"fullName", "New"}});
  // Stops the test here on failure, because the new account's id is read from this reply below.
  ASSERT_TRUE(made.ok) << made.error;
  // Still a single session, although the viewer was signed in when the account was created.
  EXPECT_EQ(db.select("SELECT id FROM users WHERE token IS NOT NULL").size(), 1u);
  // Succeeds without a verifyUserCredentials call, as sign-up has already signed this account in.
  EXPECT_TRUE(call("setUserSessionToken", {{"userId", made.value["id"]}}).ok);
}

// An older form and a password an earlier version kept as given both sign in (then re-hashed);
// the older form costs what a current hash costs.
TEST_F(AccessTest, LegacyAndPlaintextPasswordsSignInOnceAndAreRehashed) {
  // Writes the column directly, so the value is stored exactly as given. The email doubles as the
  // id.
  auto store = [&](const std::string& email, const std::string& value) {
    db.execute(
        "INSERT INTO users (id, email, full_name, password_hash, created_at, updated_at) "
        "VALUES ($1, $1, 'L', $2, $3, $3)",
        json::array({email, value, kStamp}));
  };
  // One account per outdated form: a digest from hash_password and the bare password text.
  store("digest@x", data::hash_password("Old#Pass1"));
  store("plain@x", "Plain#Pass1");
  for (const char* email : {"digest@x", "plain@x"}) {
    const std::string password = std::string(email) == "plain@x" ? "Plain#Pass1" : "Old#Pass1";
    // The failing attempts come first, while the row is still in its old form. The added space
    // checks that passwords are compared exactly, without trimming.
    EXPECT_FALSE(data::verify_user_credentials(db.service, email, password + " ")) << email;
    EXPECT_FALSE(data::verify_user_credentials(db.service, email, "")) << email;
    ASSERT_TRUE(data::verify_user_credentials(db.service, email, password)) << email;
    const auto stored = db.select("SELECT password_hash FROM users WHERE email = $1",
                                  json::array({email}))[0]["password_hash"];
    // The successful sign-in just above must have replaced the stored value with an Argon2id hash.
    EXPECT_TRUE(stored.get<std::string>().starts_with("$argon2id$")) << email;
    // The same password again, this time checked against the new hash.
    EXPECT_TRUE(data::verify_user_credentials(db.service, email, password)) << email;
  }
  // A match in an outdated form has its own verdict, which sets it apart from a match that needs
  // no new hash.
  EXPECT_EQ(data::password::verify("Plain#Pass1", "Plain#Pass1"),
            data::password::Verdict::kMatchOutdated);
  // Differs only in the case of two letters, so the plain comparison must be case-sensitive.
  EXPECT_EQ(data::password::verify("plain#pass1", "Plain#Pass1"),
            data::password::Verdict::kMismatch);

  // Timing: the fastest of interleaved runs, a wrong password against each form.
  store("digest2@x", data::hash_password("Old#Pass1"));
  // Times a failing sign-in on purpose: a correct password would re-hash digest2@x on the first
  // run, and later runs would then measure the current form.
  auto time_ms = [&](const char* email) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(data::verify_user_credentials(db.service, email, "Wrong#1"));
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
        .count();
  };
  // Far above any real run, so the first measurement replaces both.
  double current = 1e9, legacy = 1e9;
  // Alternating the two accounts exposes both to the same load on the machine, and keeping the
  // minimum drops runs slowed by other work.
  for (int i = 0; i < 9; ++i) {
    // Timing, not the wait after repeated failures, is measured here.
    data::attempts::reset_for_tests();
    current = std::min(current, time_ms("owner@x"));
    legacy = std::min(legacy, time_ms("digest2@x"));
  }
  // Both bounds matter, because a clear difference either way would show which form an account is
  // stored in. With a current time of 100 ms, the older form must take more than 70 ms and less
  // than 130 ms.
  EXPECT_GT(legacy, current * 0.7) << legacy << " ms against " << current << " ms";
  EXPECT_LT(legacy, current * 1.3) << legacy << " ms against " << current << " ms";
}

}  // namespace
