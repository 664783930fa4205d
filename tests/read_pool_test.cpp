// The read-only connections beside the one writer: a long read or a long write never holds up
// the dashboard's figures, readers see each committed write and nothing uncommitted, they
// cannot write, and closing the database closes them first.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "bridge/transaction.h"
#include "core/dispatcher.h"
#include "data/data_api.h"
#include "tests/data_fixture.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;

struct Db : testing_support::DataApiDb {
  Db() {
    call("createFarm", {{"userId", "alice"}, {"name", "Hill"}});
    farm = select("SELECT id FROM farms")[0]["id"];
    add_item("Seed");
    call("getOrCreateFarmSettings", {{"farmId", farm}});
  }

  void add_item(const std::string& name) {
    call("createInventoryItem", {{"farmId", farm},
                                 {"item",
                                  {{"product_name", name},
                                   {"product_type", "supplies"},
                                   {"unit", "kg"},
                                   {"quantity", 5}}}});
  }

  // The dashboard's figures from another thread; fails the test instead of hanging when it waits
  // behind whatever this thread holds.
  ordered_json figures_meanwhile() {
    auto answer = std::async(std::launch::async, [this] {
      return dispatcher.dispatch("plugin:data|getFarmSummary", {{"farmId", farm}});
    });
    if (answer.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << "the figures waited behind the held connection";
      return nullptr;
    }
    ipc::Reply reply = answer.get();
    EXPECT_TRUE(reply.ok) << reply.error;
    return reply.value;
  }

  std::string farm;
};

TEST(ReadPool, FiguresAnswerWhileALongReadAndALongWriteAreUnderWay) {
  Db db;
  std::promise<void> release;
  std::promise<void> holding;
  // A long list read: a reader held with its snapshot open.
  auto long_read = std::async(std::launch::async, [&] {
    auto lease = db.service.readDatabase();
    bridge::Transaction snapshot(*lease);
    lease->select("SELECT * FROM inventory");
    holding.set_value();
    release.get_future().wait();
    snapshot.commit();
  });
  holding.get_future().wait();

  {
    // And a write in progress on the writer, not yet committed.
    auto writer = db.service.getDatabase();
    bridge::Transaction write(*writer);
    db.add_item("Fertiliser");  // the same thread, inside the open write
    const ordered_json figures = db.figures_meanwhile();
    ASSERT_TRUE(figures.is_object());
    EXPECT_EQ(figures["inventoryItems"], 1) << figures.dump();
    write.commit();
  }
  // Committed: the next read sees it at once.
  EXPECT_EQ(db.figures_meanwhile()["inventoryItems"], 2);
  release.set_value();
  long_read.get();
}

TEST(ReadPool, ReadersCannotWriteAndNestOnOneThread) {
  Db db;
  auto lease = db.service.readDatabase();
  EXPECT_ANY_THROW(lease->execute("DELETE FROM inventory"));
  EXPECT_ANY_THROW(lease->execute("ATTACH DATABASE 'other.db' AS other"));
  // A helper that reads again on this thread gets the same connection, not a wait.
  auto again = db.service.readDatabase();
  EXPECT_EQ(&*again, &*lease);
  EXPECT_NE(&*again, &*db.service.getDatabase());
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM inventory")[0]["n"], 1);
}

TEST(ReadPool, ClosingTheDatabaseClosesReadersFirstAndTheLogGoes) {
  Db db;
  { auto lease = db.service.readDatabase(); }
  const std::filesystem::path file = db.bridge.path_of(data::kDatabaseName);
  db.bridge.close(std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
  // A read after the close opens the database again.
  ipc::Reply reply = db.dispatcher.dispatch("plugin:data|getFarmSummary", {{"farmId", db.farm}});
  EXPECT_TRUE(reply.ok) << reply.error;
}

}  // namespace
