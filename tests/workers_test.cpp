// Workers on a real database: trimming and NULL for empty contact details, the generic update that
// builds its column list from field names, and removal that leaves tasks naming the worker alone.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/dispatcher.h"
#include "data/data_api.h"
#include "data/farms/farms.h"
#include "data/workforce/tasks.h"
#include "data/workforce/workers.h"
#include "tests/data_fixture.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

using testing_support::error_of;

// Each test builds its own Db, so it starts with one user and one farm owned by that user. The
// counts over the whole workers table below hold only if that table starts out empty.
struct Db : testing_support::DataDb {
  Db() {
    add_user("alice", "Alice");
    farm_id = data::create_farm(service, "alice", "Hill", std::nullopt, std::nullopt).id;
  }
  // Reads the stored row with plain SQL instead of the data functions under test, so a mistake in
  // those cannot hide itself. An id that matches no row makes at(0) throw, which fails the test.
  ordered_json worker(const std::string& id) {
    return select("SELECT * FROM workers WHERE id = $1", json::array({id})).at(0);
  }
  // Leaves email, phone, status and location at the defaults of NewWorker, for tests that care
  // only about the name.
  ordered_json add(const std::string& name, const std::string& role = "Field Worker") {
    return data::create_worker(service, farm_id,
                               {.name = name, .role = role, .join_date = "2026-03-01"});
  }
  std::string farm_id;
};

TEST(Workers, CreateTrimsAndStoresEmptyDetailsAsNull) {
  Db db;
  // The given values are filled in by position: name, email, phone, role, status, join date,
  // location. Reordering the fields of NewWorker would silently shift these strings, as nearly all
  // of them are text.
  struct Case {
    const char* what;
    data::NewWorker given;
    json expected;
  };
  const Case cases[] = {
      {"every value, padded",
       {"  Ama Mensah ", " ama@example.com ", " 024 555 ", "Farm Manager", "inactive", "2026-01-15",
        "\tField A "},
       {{"name", "Ama Mensah"},
        {"email", "ama@example.com"},
        {"phone", "024 555"},
        {"role", "Farm Manager"},
        {"status", "inactive"},
        {"join_date", "2026-01-15"},
        {"location", "Field A"}}},
      {"blank details and a cleared join date",
       {"Kofi", "   ", "", "Field Worker", "active", "", std::nullopt},
       {{"name", "Kofi"},
        {"email", nullptr},
        {"phone", nullptr},
        {"role", "Field Worker"},
        {"status", "active"},
        {"join_date", ""},
        {"location", nullptr}}},
  };
  // The returned row must equal the stored one in full. With ordered_json that comparison covers
  // the order of the keys as well as their values. The expected list then names just the columns
  // the caller controls: "   " as email must come back as null, while an empty join date stays an
  // empty string.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ordered_json row = data::create_worker(db.service, db.farm_id, c.given);
    EXPECT_EQ(row, db.worker(row["id"]));
    EXPECT_EQ(row["farm_id"], db.farm_id);
    EXPECT_EQ(row["created_at"], row["updated_at"]);
    for (const auto& [column, value] : c.expected.items()) EXPECT_EQ(row[column], value) << column;
  }

  for (const char* name : {"", "   ", "\t\n"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(error_of([&] { db.add(name); }), "Name is required");
  }
  // Two rows, one for each case in the table above, show that the three rejected names inserted
  // nothing.
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM workers")[0]["n"], 2);
}

TEST(Workers, ListedNewestFirstPerFarm) {
  Db db;
  const std::string other =
      data::create_farm(db.service, "alice", "Ridge", std::nullopt, std::nullopt).id;
  for (const char* name : {"First", "Second", "Third"}) {
    db.add(name);
    // The pause keeps the creation times apart. Two workers with the same time would have no
    // defined newest-first order, and the comparison below could fail at random.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Created last, so it would head the list if the query ignored the farm.
  data::create_worker(db.service, other, {.name = "Elsewhere", .role = "x", .join_date = ""});
  std::vector<std::string> names;
  for (const auto& row : data::get_workers_by_farm(db.service, db.farm_id))
    names.push_back(row["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Third", "Second", "First"}));
}

TEST(Workers, GenericUpdateWritesGivenColumnsOnly) {
  Db db;
  const ordered_json original = data::create_worker(db.service, db.farm_id,
                                                    {.name = "Ama",
                                                     .email = "ama@example.com",
                                                     .role = "Field Worker",
                                                     .join_date = "2026-01-01"});
  const std::string id = original["id"];
  // Without this wait the update could fall on the same timestamp as the creation, and the check
  // that updated_at changed would fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));

  // What the edit dialog sends: every column, a cleared e-mail as null.
  data::update_worker(db.service, id,
                      {{"id", "forged"},
                       {"created_at", "1999"},
                       {"name", "Ama Owusu"},
                       {"email", nullptr},
                       {"role", "Farm Manager"},
                       {"join_date", "2026-02-02"}});
  // The forged id and created_at are dropped without an error, while the other columns in the same
  // call are written. Status was in neither call, so it keeps the default it got at creation.
  ordered_json after = db.worker(id);
  EXPECT_EQ(after["id"], id);
  EXPECT_EQ(after["created_at"], original["created_at"]);
  EXPECT_NE(after["updated_at"], original["updated_at"]);
  EXPECT_EQ(after["name"], "Ama Owusu");
  EXPECT_TRUE(after["email"].is_null());
  EXPECT_EQ(after["role"], "Farm Manager");
  EXPECT_EQ(after["join_date"], "2026-02-02");
  EXPECT_EQ(after["status"], "active");

  const ordered_json before = db.worker(id);
  data::update_worker(db.service, id, {{"created_at", "1999"}});  // nothing left: no statement
  EXPECT_EQ(db.worker(id), before);
  // Column names cannot be bound as SQL parameters, so unknown ones must be refused before a
  // statement is built. The cases are a known field beside an unknown one, a key holding SQL text,
  // and a known column with an array as its value.
  for (const json& changes : {json{{"name", "x"}, {"salary", 5}}, json{{"name = 'x' --", "y"}},
                              json{{"role", json::array()}}}) {
    SCOPED_TRACE(changes.dump());
    EXPECT_THROW(data::update_worker(db.service, id, changes), std::invalid_argument);
  }
  // The first case also carried a valid name, "x". An unchanged row shows that one bad field
  // rejects the whole call and not just itself.
  EXPECT_EQ(db.worker(id), before);
}

// Tasks hold a copy of the worker's name, so renaming or removing the worker leaves them as is.
TEST(Workers, RenameAndDeleteLeaveTaskAssigneesAlone) {
  Db db;
  const std::string kofi = db.add("Kofi")["id"];
  // A second worker who must survive the deletion, and who is later the one row left for the
  // farm's removal to take away.
  db.add("Ama");
  const std::string task = data::create_task(
      db.service, db.farm_id,
      data::new_task_from_json({{"title", "Weed"}, {"assigned_to", "Kofi"}}))["id"];
  data::update_worker(db.service, kofi, {{"name", "Kofi Boateng"}});
  data::delete_worker(db.service, kofi);
  EXPECT_EQ(error_of([&] { data::delete_worker(db.service, "no-such-worker"); }),
            "Worker not found");

  const ordered_json rows = data::get_workers_by_farm(db.service, db.farm_id);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["name"], "Ama");
  // The task was given "Kofi"; the worker then became "Kofi Boateng" and was deleted, yet the task
  // still reads "Kofi".
  EXPECT_EQ(db.select("SELECT assigned_to FROM tasks WHERE id = $1",
                      json::array({task}))[0]["assigned_to"],
            "Kofi");

  // Removing the farm removes its workers (its permissions do not cascade, so they go first).
  db.execute("DELETE FROM farm_permissions WHERE farm_id = $1", json::array({db.farm_id}));
  db.execute("DELETE FROM farms WHERE id = $1", json::array({db.farm_id}));
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM workers")[0]["n"], 0);
}

TEST(Workers, CallChannel) {
  Db db;
  ipc::Dispatcher dispatcher;
  // Arguments arrive in camel case, such as farmId, while replies and the changes object use the
  // column names, such as farm_id.
  data::register_workers_api(dispatcher, db.service);

  ipc::Reply created = dispatcher.dispatch("plugin:data|createWorker", {{"farmId", db.farm_id},
                                                                        {"name", " Ama "},
                                                                        {"email", nullptr},
                                                                        {"phone", ""},
                                                                        {"role", "Farm Manager"},
                                                                        {"status", "active"},
                                                                        {"joinDate", "2026-05-01"},
                                                                        {"location", nullptr}});
  ASSERT_TRUE(created.ok) << created.error;
  std::vector<std::string> keys;
  for (const auto& item : created.value.items()) keys.push_back(item.key());
  // Comparing a vector of keys fixes their order too, so a reordered column list fails here.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "farm_id", "name", "email", "phone", "role", "status",
                                      "join_date", "location", "created_at", "updated_at"}));
  const std::string id = created.value["id"];

  ASSERT_TRUE(dispatcher
                  .dispatch("plugin:data|updateWorker",
                            {{"workerId", id}, {"changes", {{"status", "inactive"}}}})
                  .ok);
  ipc::Reply listed = dispatcher.dispatch("plugin:data|getWorkersByFarm", {{"farmId", db.farm_id}});
  ASSERT_TRUE(listed.ok) << listed.error;
  EXPECT_EQ(listed.value.at(0)["status"], "inactive");

  // Email, phone, status and location are left out here, and the reply still complains about the
  // name alone.
  EXPECT_EQ(
      dispatcher
          .dispatch(
              "plugin:data|createWorker",
              {{"farmId", db.farm_id}, {"name", "  "}, {"role", "Field Worker"}, {"joinDate", ""}})
          .error,
      "Name is required");
  EXPECT_FALSE(dispatcher
                   .dispatch("plugin:data|createWorker",
                             {{"farmId", db.farm_id}, {"name", 5}, {"role", "x"}, {"joinDate", ""}})
                   .ok);
  // The exception that a direct update_worker call throws for an unknown column comes back through
  // the dispatcher as a failed reply.
  EXPECT_FALSE(
      dispatcher
          .dispatch("plugin:data|updateWorker", {{"workerId", id}, {"changes", {{"wage", 1}}}})
          .ok);

  ASSERT_TRUE(dispatcher.dispatch("plugin:data|deleteWorker", {{"workerId", id}}).ok);
  // With its last worker gone the farm lists an empty array, not null, which also shows that the
  // failed creations above left no rows.
  EXPECT_EQ(dispatcher.dispatch("plugin:data|getWorkersByFarm", {{"farmId", db.farm_id}}).value,
            ordered_json::array());
}

}  // namespace
