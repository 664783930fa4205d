// The rights of each role on a shared farm: one table of operations with the least role each
// needs, checked for every role at the guard, and the people operations that give and take roles.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "data/access/access_guard.h"
#include "data/access/farm_scope.h"
#include "data/access/rights.h"
#include "data/accounts/users.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "data/farms/people.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using testing_support::DataDb;

// Shared value for the created_at and updated_at columns that the fixture fills by raw SQL. It has
// the same 24-character UTC form that the change log test expects of changed_at.
constexpr char kStamp[] = "2025-01-01T00:00:00.000Z";

// GoogleTest builds a new fixture for each test, so a role changed or an access withdrawn in one
// test never reaches the next.
struct RightsTest : ::testing::Test {
  RightsTest() {
    data::register_data_api(dispatcher, db.service);
    data::guard_data_api(dispatcher, db.service);
    // The role name serves as map key, as the local part of the email and as the full name. That
    // is why the tests can look up "worker@x" and expect "worker" as full_name in the change log.
    for (const char* role : {"owner", "manager", "worker", "viewer", "outsider"}) {
      ids[role] =
          data::create_local_user(db.service, std::string(role) + "@x", "Pass#word1", role)["id"];
    }
    // Creating the farm already makes this user its OWNER, so only the other three roles are
    // granted below. The outsider gets no grant and stands for a user without access.
    farm = data::create_farm(db.service, ids["owner"], "Shared", std::nullopt, std::nullopt).id;
    db.grant(ids["manager"], farm, "MANAGER");
    db.grant(ids["worker"], farm, "WORKER");
    db.grant(ids["viewer"], farm, "VIEWER");
    // $1 is the farm and $2 the stamp, used for both dates. The livestock insert at the end has no
    // $2 and therefore binds its own one-element array.
    const json values = json::array({farm, kStamp});
    // The crop type goes in before the crop cycle, because c1 refers to t1.
    db.execute(
        "INSERT INTO crop_types (id, farm_id, name, created_at, updated_at) "
        "VALUES ('t1', $1, 'Yam', $2, $2)",
        values);
    db.execute(
        "INSERT INTO crop_cycles (id, farm_id, crop_type_id, created_at, updated_at) "
        "VALUES ('c1', $1, 't1', $2, $2)",
        values);
    db.execute(
        "INSERT INTO inventory (id, farm_id, product_name, product_type, unit, created_at, "
        "updated_at) VALUES ('i1', $1, 'Yam', 'finished_goods', 'kg', $2, $2)",
        values);
    db.execute(
        "INSERT INTO tasks (id, farm_id, title, created_date, created_at, updated_at) "
        "VALUES ('k1', $1, 'Weed', '2025-01-01', $2, $2)",
        values);
    db.execute(
        "INSERT INTO livestocks (id, farm_id, type, acquisition_date) "
        "VALUES ('a1', $1, 'goat', '2025-01-01')",
        json::array({farm}));
  }

  // The session is the user whose token is set. The CASE has no ELSE, so this one statement gives
  // the chosen user a token and sets everyone else's to NULL, which leaves exactly one account
  // signed in. The role must be a key of ids: operator[] would add a missing one with an empty id
  // instead of failing.
  void act_as(const std::string& role) {
    db.execute("UPDATE users SET token = CASE WHEN id = $1 THEN 'session' END",
               json::array({ids[role]}));
  }

  // The guard's answer alone: empty when the call may run.
  std::string guard(const std::string& operation, const json& args) {
    // Calls check_call directly, so no operation runs and nothing is written. The arguments
    // therefore only need what the guard looks at, such as the itemId of recordInventoryLoss
    // without a quantity.
    try {
      data::check_call(db.service, operation, args);
      return {};
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  // Works on its own copy and descends into nested objects, so both {"farmId": "FARM"} and
  // {"settings": {"farm_id": "FARM"}} get the real id. Arrays are not searched, so a placeholder
  // inside one would stay as it is.
  json with_farm(json args) {
    for (auto& [key, value] : args.items()) {
      if (value == "FARM") value = farm;
      if (value.is_object()) value = with_farm(value);
    }
    return args;
  }

  // Takes the whole route through the dispatcher, guard and operation together, unlike guard()
  // above. A refusal is read from the reply's error field.
  ipc::Reply call(const std::string& operation, const json& args) {
    return dispatcher.dispatch("plugin:data|" + operation, args);
  }

  // Reads the permission row straight from the table, past the guard, so it works whoever is
  // signed in and also shows inactive rows. It gives JSON null when the user never had access to
  // the farm.
  json role_of(const std::string& who) {
    const auto rows = db.select(
        "SELECT permission_type, is_active FROM farm_permissions WHERE farm_id = $1 "
        "AND user_id = $2",
        json::array({farm, ids[who]}));
    return rows.empty() ? json() : json(rows[0]);
  }

  // Declared before the dispatcher so that it is built first and destroyed last: the registered
  // operations were given its service.
  DataDb db;
  ipc::Dispatcher dispatcher;
  std::map<std::string, std::string> ids;
  std::string farm;
};

// One operation may fill several rows with different arguments, because the role it needs can
// depend on what the call changes.
struct Right {
  const char* operation;
  json args;          // "FARM" stands for the farm's id
  const char* least;  // the least role the guard lets through
};

TEST_F(RightsTest, EachRoleReachesExactlyItsOperations) {
  // updateTask appears three times on purpose. Changing only the status needs WORKER, changing the
  // title needs MANAGER, and a status sent together with assigned_to also needs MANAGER, so one
  // field beyond a worker's reach raises the need for the whole call.
  const std::vector<Right> rights = {
      // Reading: everyone with access.
      {"getFarmSummary", {{"farmId", "FARM"}}, "VIEWER"},
      {"listTasksPage", {{"farmId", "FARM"}}, "VIEWER"},
      {"getInventoryMovements", {{"itemId", "i1"}}, "VIEWER"},
      {"getCropCycle", {{"cycleId", "c1"}}, "VIEWER"},
      // The day's field work.
      {"updateTask", {{"taskId", "k1"}, {"changes", {{"status", "completed"}}}}, "WORKER"},
      {"createCropRecord", {{"cycle", {{"id", "c1"}}}, {"recordType", "note"}}, "WORKER"},
      {"harvestCropCycle", {{"cycleId", "c1"}}, "WORKER"},
      {"createHarvestBatch", {{"cycleId", "c1"}}, "WORKER"},
      {"receiveInventoryStock", {{"itemId", "i1"}}, "WORKER"},
      {"recordInventoryLoss", {{"itemId", "i1"}}, "WORKER"},
      {"updateInventoryQuantity", {{"itemId", "i1"}}, "WORKER"},
      {"updateLivestock", {{"animalId", "a1"}, {"changes", {{"weight", 40}}}}, "WORKER"},
      // Running the farm.
      {"updateTask", {{"taskId", "k1"}, {"changes", {{"title", "Mow"}}}}, "MANAGER"},
      {"updateTask",
       {{"taskId", "k1"}, {"changes", {{"status", "completed"}, {"assigned_to", "x"}}}},
       "MANAGER"},
      {"createTask", {{"farmId", "FARM"}}, "MANAGER"},
      {"deleteTask", {{"taskId", "k1"}}, "MANAGER"},
      {"createInventoryItem", {{"farmId", "FARM"}}, "MANAGER"},
      {"deleteInventoryItem", {{"itemId", "i1"}}, "MANAGER"},
      {"recordSale", {{"farmId", "FARM"}, {"sale", {{"inventory_id", "i1"}}}}, "MANAGER"},
      {"createExpense", {{"farmId", "FARM"}}, "MANAGER"},
      {"createLivestock", {{"farmId", "FARM"}}, "MANAGER"},
      {"deleteCropCycle", {{"cycleId", "c1"}}, "MANAGER"},
      {"saveFarmSettings", {{"settings", {{"farm_id", "FARM"}}}}, "MANAGER"},
      {"listFarmPeople", {{"farmId", "FARM"}}, "MANAGER"},
      {"grantFarmAccess", {{"farmId", "FARM"}}, "MANAGER"},
      {"withdrawFarmAccess", {{"farmId", "FARM"}}, "MANAGER"},
      // Held to the same people rules by the operation itself.
      {"saveFarmPermission", {{"permission", {{"farm_id", "FARM"}}}}, "MANAGER"},
      // Who may use the farm.
      {"transferFarmOwnership", {{"farmId", "FARM"}}, "OWNER"},
  };
  for (const char* role : {"VIEWER", "WORKER", "MANAGER", "OWNER"}) {
    // The accounts are keyed in lower case while the stored roles are upper case, so "WORKER"
    // signs in ids["worker"].
    std::string who = role;
    for (auto& c : who) c = static_cast<char>(std::tolower(c));
    act_as(who);
    for (const Right& right : rights) {
      const json args = with_farm(right.args);
      // A role may run what its own rank or a lower one needs. For WORKER, a VIEWER or WORKER row
      // expects an empty answer, and a MANAGER or OWNER row expects the refusal. Comparing the
      // exact text also catches a call that was turned down for another reason, such as a record
      // that was not found.
      const bool allowed = data::role_rank(role) >= data::role_rank(right.least);
      EXPECT_EQ(guard(right.operation, args), allowed ? "" : data::kRoleRefused)
          << role << " " << right.operation << " " << args.dump();
    }
  }
  // Without access the farm does not exist.
  act_as("outsider");
  EXPECT_EQ(guard("getFarmSummary", {{"farmId", farm}}), data::kFarmNotFound);
}

TEST_F(RightsTest, OwnerAndManagerGiveRolesWithinTheirOwn) {
  db.add_user("newcomer");
  act_as("owner");
  // The address is sent with a space on each side and must still match the account.
  const auto granted =
      call("grantFarmAccess",
           {{"farmId", farm}, {"email", " newcomer@example.com "}, {"role", "MANAGER"}});
  ASSERT_TRUE(granted.ok) << granted.error;
  EXPECT_EQ(granted.value["permission_type"], "MANAGER");
  // A second grant is refused even though it names another role; the role of someone with active
  // access is altered through changeFarmAccess.
  EXPECT_EQ(call("grantFarmAccess",
                 {{"farmId", farm}, {"email", "newcomer@example.com"}, {"role", "VIEWER"}})
                .error,
            data::kAlreadyHasAccess);
  EXPECT_EQ(
      call("grantFarmAccess", {{"farmId", farm}, {"email", "nobody@x"}, {"role", "VIEWER"}}).error,
      data::kNoSuchAccount);
  // OWNER is a real role but cannot be given this way, only through transferFarmOwnership. Role
  // names are matched exactly, so lower-case "viewer" is as unknown as an empty one.
  for (const char* role : {"OWNER", "viewer", ""}) {
    EXPECT_EQ(
        call("changeFarmAccess", {{"farmId", farm}, {"userId", ids["worker"]}, {"role", role}})
            .error,
        data::kUnknownRole)
        << role;
  }

  // A manager handles workers and viewers, never a manager or the owner.
  act_as("manager");
  EXPECT_TRUE(
      call("changeFarmAccess", {{"farmId", farm}, {"userId", ids["worker"]}, {"role", "VIEWER"}})
          .ok);
  EXPECT_EQ(role_of("worker")["permission_type"], "VIEWER");
  // In order: raising a viewer to manager, changing one's own role, withdrawing another manager
  // (the newcomer granted above), granting the manager role, and handing over the farm. The guard
  // table admits a manager to grantFarmAccess and withdrawFarmAccess for the farm, so there it is
  // the role given or the role held that decides.
  const std::pair<const char*, json> refused[] = {
      {"changeFarmAccess", {{"farmId", farm}, {"userId", ids["viewer"]}, {"role", "MANAGER"}}},
      {"changeFarmAccess", {{"farmId", farm}, {"userId", ids["manager"]}, {"role", "WORKER"}}},
      {"withdrawFarmAccess", {{"farmId", farm}, {"userId", granted.value["user_id"]}}},
      {"grantFarmAccess", {{"farmId", farm}, {"email", "outsider@x"}, {"role", "MANAGER"}}},
      {"transferFarmOwnership", {{"farmId", farm}, {"userId", ids["manager"]}}},
  };
  for (const auto& [operation, args] : refused) {
    EXPECT_EQ(call(operation, args).error, data::kRoleRefused) << operation << args.dump();
  }
  EXPECT_EQ(role_of("manager")["permission_type"], "MANAGER");
  EXPECT_EQ(role_of("owner")["permission_type"], "OWNER");
}

// Access withdrawn refuses the very next call; the row stays, inactive, and can be given back.
TEST_F(RightsTest, WithdrawnAccessRefusesAtOnceAndKeepsHistory) {
  act_as("worker");
  // Shows that the access worked beforehand, so the refusal further down can only come from the
  // withdrawal.
  ASSERT_TRUE(call("getFarmSummary", {{"farmId", farm}}).ok);
  act_as("owner");
  ASSERT_TRUE(call("withdrawFarmAccess", {{"farmId", farm}, {"userId", ids["worker"]}}).ok);
  act_as("worker");
  EXPECT_EQ(call("getFarmSummary", {{"farmId", farm}}).error, data::kFarmNotFound);
  // This call names a task and no farm, so the refusal speaks of the task and reads as if k1 did
  // not exist.
  EXPECT_EQ(call("updateTask", {{"taskId", "k1"}, {"changes", {{"status", "completed"}}}}).error,
            "Task not found");
  EXPECT_TRUE(call("getFarmsForUser", {{"userId", ids["worker"]}}).value.empty());
  EXPECT_EQ(role_of("worker"), (json{{"permission_type", "WORKER"}, {"is_active", 0}}));

  act_as("owner");
  const auto people = call("listFarmPeople", {{"farmId", farm}});
  // Owner, manager, viewer and the withdrawn worker. The outsider never had a row and is not
  // listed.
  ASSERT_EQ(people.value.size(), 4u);
  EXPECT_EQ(people.value[0]["permission_type"], "OWNER");
  EXPECT_EQ(people.value[3]["user_id"], ids["worker"]);  // withdrawn ones last
  // An inactive row counts as no access, so withdrawing a second time is an error and not a silent
  // success.
  EXPECT_EQ(call("withdrawFarmAccess", {{"farmId", farm}, {"userId", ids["worker"]}}).error,
            data::kNoAccessToChange);
  // Granting again reuses the inactive row, with the newly given role instead of the old WORKER,
  // and does not answer kAlreadyHasAccess.
  ASSERT_TRUE(
      call("grantFarmAccess", {{"farmId", farm}, {"email", "worker@x"}, {"role", "VIEWER"}}).ok);
  EXPECT_EQ(role_of("worker"), (json{{"permission_type", "VIEWER"}, {"is_active", 1}}));
}

TEST_F(RightsTest, TheLastOwnerStaysAndOwnershipIsHandedOver) {
  act_as("owner");
  EXPECT_EQ(call("withdrawFarmAccess", {{"farmId", farm}, {"userId", ids["owner"]}}).error,
            data::kLastOwner);
  EXPECT_EQ(
      call("changeFarmAccess", {{"farmId", farm}, {"userId", ids["owner"]}, {"role", "MANAGER"}})
          .error,
      data::kLastOwner);
  EXPECT_EQ(call("transferFarmOwnership", {{"farmId", farm}, {"userId", ids["owner"]}}).error,
            data::kHandOverToSelf);
  // Ownership can only go to someone who already has access to the farm.
  EXPECT_EQ(call("transferFarmOwnership", {{"farmId", farm}, {"userId", ids["outsider"]}}).error,
            data::kNoAccessToChange);
  EXPECT_EQ(role_of("owner")["permission_type"], "OWNER");

  ASSERT_TRUE(call("transferFarmOwnership", {{"farmId", farm}, {"userId", ids["worker"]}}).ok);
  EXPECT_EQ(role_of("worker")["permission_type"], "OWNER");
  EXPECT_EQ(role_of("owner")["permission_type"], "MANAGER");
  // Ownership is stored twice, as the OWNER row in farm_permissions and as owner_id in farms. A
  // handover has to move both together.
  EXPECT_EQ(
      db.select("SELECT owner_id FROM farms WHERE id = $1", json::array({farm}))[0]["owner_id"],
      ids["worker"]);
  // The former owner is a manager now, held to a manager's rights at once.
  EXPECT_EQ(call("transferFarmOwnership", {{"farmId", farm}, {"userId", ids["owner"]}}).error,
            data::kRoleRefused);
  // The caller is only a manager here, yet the answer is kLastOwner and not kRoleRefused: the rule
  // protecting the last owner is reported ahead of the caller's rank.
  EXPECT_EQ(call("withdrawFarmAccess", {{"farmId", farm}, {"userId", ids["worker"]}}).error,
            data::kLastOwner);
}

// A new account for the farm keeps the session where it is and must change its first password.
TEST_F(RightsTest, ANewAccountIsMadeWithItsRoleAndAPasswordToChange) {
  act_as("owner");
  // These arguments are reused with one fault at a time: first the short password, then a good
  // password with an email already taken, then both valid.
  json args = {{"farmId", farm},
               {"fullName", " Kwame Mensah "},
               {"email", "kwame@x"},
               {"password", "short"},
               {"role", "WORKER"}};
  EXPECT_FALSE(call("createFarmAccount", args).ok);
  args["password"] = "First#Pass1";
  args["email"] = "owner@x";
  EXPECT_EQ(call("createFarmAccount", args).error, "An account with this email already exists");
  args["email"] = "kwame@x";
  const auto made = call("createFarmAccount", args);
  ASSERT_TRUE(made.ok) << made.error;
  EXPECT_EQ(made.value["full_name"], "Kwame Mensah");
  EXPECT_EQ(made.value["permission_type"], "WORKER");
  const auto user =
      db.select("SELECT must_change_password, token FROM users WHERE email = 'kwame@x'");
  ASSERT_EQ(user.size(), 1u);
  EXPECT_EQ(user[0]["must_change_password"], 1);
  // Making the account must not sign it in. The next check finds the token still with the owner.
  EXPECT_TRUE(user[0]["token"].is_null());
  EXPECT_EQ(db.select("SELECT id FROM users WHERE token IS NOT NULL")[0]["id"], ids["owner"]);
  EXPECT_TRUE(data::verify_user_credentials(db.service, "kwame@x", "First#Pass1"));

  // A manager cannot make a manager: nothing is written.
  act_as("manager");
  // With a fresh email and the password accepted before, the role is the only thing left to
  // refuse.
  args["email"] = "ama@x";
  args["role"] = "MANAGER";
  EXPECT_EQ(call("createFarmAccount", args).error, data::kRoleRefused);
  EXPECT_TRUE(db.select("SELECT id FROM users WHERE email = 'ama@x'").empty());
}

// Each write of a task, stock item or sale names the account that made it, in its transaction.
TEST_F(RightsTest, TheChangeLogNamesWhoChangedARecord) {
  act_as("manager");
  const auto made = call("createTask", {{"farmId", farm}, {"task", {{"title", "Plant"}}}});
  ASSERT_TRUE(made.ok) << made.error;
  const std::string task_id = made.value["id"];
  act_as("worker");
  ASSERT_TRUE(call("updateTask", {{"taskId", task_id}, {"changes", {{"status", "completed"}}}}).ok);
  // A worker may not change a title. The refused call must leave no entry, which is why two
  // changes and not three are expected below.
  ASSERT_FALSE(call("updateTask", {{"taskId", task_id}, {"changes", {{"title", "X"}}}}).ok);
  act_as("owner");
  ASSERT_TRUE(
      call("receiveInventoryStock", {{"itemId", "i1"}, {"quantity", 5}, {"reason", "delivery"}})
          .ok);

  const auto changes = call("getRecordChanges", {{"farmId", farm}, {"recordId", task_id}});
  ASSERT_TRUE(changes.ok) << changes.error;
  ASSERT_EQ(changes.value.size(), 2u);
  // Entries come newest first: the worker's update at 0, the manager's creation at 1.
  EXPECT_EQ(changes.value[0]["action"], "updated");
  EXPECT_EQ(changes.value[0]["full_name"], "worker");
  EXPECT_EQ(changes.value[1]["action"], "created");
  EXPECT_EQ(changes.value[1]["full_name"], "manager");
  EXPECT_EQ(changes.value[0]["changed_at"].get<std::string>().size(), 24u);
  const auto item = call("getRecordChanges", {{"farmId", farm}, {"recordId", "i1"}});
  ASSERT_FALSE(item.value.empty());
  EXPECT_EQ(item.value[0]["full_name"], "owner");

  // Another farm's records are not read through one's own farm.
  const std::string other =
      data::create_farm(db.service, ids["outsider"], "Other", std::nullopt, std::nullopt).id;
  act_as("outsider");
  // The outsider owns the other farm, so the call itself is allowed; the task belongs to the
  // shared farm and yields an empty list. Naming the shared farm instead is refused outright.
  EXPECT_TRUE(call("getRecordChanges", {{"farmId", other}, {"recordId", task_id}}).value.empty());
  EXPECT_EQ(call("getRecordChanges", {{"farmId", farm}, {"recordId", task_id}}).error,
            data::kFarmNotFound);
}

}  // namespace
