// The opener, notification and SQL services as the page reaches them: through the dispatcher.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bridge/bridge.h"
#include "core/dispatcher.h"
#include "host/notification_service.h"
#include "host/opener_service.h"
#include "host/sql_service.h"
#include "tests/test_support.h"

namespace {

using nlohmann::json;

// Registers the opener with a launcher that records the argument vector, so no program is started.
// The recorder writes to the launched member through this, and a test clears that member between
// cases.
class OpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::register_opener_service(
        dispatcher, [this](const std::vector<std::string>& argv) { launched.push_back(argv); });
  }
  ipc::Dispatcher dispatcher;
  std::vector<std::vector<std::string>> launched;
};

TEST_F(OpenerTest, OpensOnlyAllowedSchemesWithAnArgumentVector) {
  // The scheme is matched without regard to case and needs something after the colon, so "https:"
  // fails. A leading space or an embedded newline is refused as well. "--help" has no scheme;
  // passed on, it would reach xdg-open as an option.
  const std::pair<std::string, bool> cases[] = {
      {"https://example.org/a?b=c#d", true},
      {"http://example.org", true},
      {"HTTPS://EXAMPLE.ORG", true},
      {"mailto:farm@example.org", true},
      {"tel:+233200000000", true},
      {"https://example.org/$(touch /tmp/x);`id`|rm -rf ~", true},  // never reaches a shell
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>x</b>", false},
      {"ploverly://app/", false},
      {"ftp://example.org", false},
      {"/usr/bin/xterm", false},
      {"--help", false},
      {"https", false},
      {"https:", false},
      {"", false},
      {"https://example.org/\nsecond", false},
      {" https://example.org", false},
  };
  for (const auto& [url, allowed] : cases) {
    launched.clear();
    ipc::Reply reply = dispatcher.dispatch("plugin:opener|open_url", {{"url", url}});
    EXPECT_EQ(reply.ok, allowed) << url << ": " << reply.error;
    if (allowed) {
      ASSERT_EQ(launched.size(), 1u) << url;
      // The address arrives unchanged as one element, shell characters and upper-case scheme
      // included.
      EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", url}));
    } else {
      EXPECT_TRUE(launched.empty()) << url;
      EXPECT_NE(reply.error.find("refused to open"), std::string::npos) << reply.error;
    }
  }
  // An argument of the wrong type ends in a failed reply, not in an exception out of dispatch.
  EXPECT_FALSE(dispatcher.dispatch("plugin:opener|open_url", {{"url", 5}}).ok);
}

TEST_F(OpenerTest, RevealsTheFolderOfAnExistingItem) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "reports");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // service looks for it.
  std::ofstream(dir.path() / "reports" / "invoice.pdf") << "x";

  ipc::Reply reply =
      dispatcher.dispatch("plugin:opener|reveal_item_in_dir",
                          {{"path", (dir.path() / "reports" / "invoice.pdf").string()}});
  ASSERT_TRUE(reply.ok) << reply.error;
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0][0], "xdg-open");
  // The folder is opened, not the file itself. The expected path goes through canonical() because
  // the temporary directory may lie behind a symbolic link.
  EXPECT_EQ(std::filesystem::path(launched[0][1]),
            std::filesystem::canonical(dir.path() / "reports"));

  // A missing file, a relative name and an empty path are refused. "reports" exists under the
  // temporary directory, but a relative name is not looked up there.
  for (const std::string& path :
       {(dir.path() / "missing.pdf").string(), std::string("reports"), std::string()}) {
    launched.clear();
    reply = dispatcher.dispatch("plugin:opener|reveal_item_in_dir", {{"path", path}});
    EXPECT_FALSE(reply.ok) << path;
    EXPECT_TRUE(launched.empty()) << path;
  }
}

TEST(Launcher, ReportsAProgramThatCannotStart) {
  // This uses the real launcher: a program that cannot be started must surface as an exception in
  // the caller, and so must an empty argument vector.
  EXPECT_THROW(host::system_launcher()({"ploverly-no-such-program"}), std::runtime_error);
  EXPECT_THROW(host::system_launcher()({}), std::runtime_error);
}

TEST(NotificationService, GrantsPermissionAndShowsThroughTheNotifier) {
  ipc::Dispatcher dispatcher;
  std::vector<host::Notification> shown;
  host::register_notification_service(
      dispatcher, [&](const host::Notification& notification) { shown.push_back(notification); });
  const std::string prefix = "plugin:notification|";

  // The answers the page gets with an empty argument object. Permission is reported as granted
  // without asking, the list queries give empty arrays, and nullptr stands for a JSON null,
  // meaning success with nothing to return.
  const std::pair<const char*, json> answers[] = {
      {"is_permission_granted", true},  {"request_permission", "granted"},
      {"permission_state", "granted"},  {"check_permissions", "granted"},
      {"get_pending", json::array()},   {"get_active", json::array()},
      {"list_channels", json::array()}, {"cancel", nullptr},
      {"remove_active", nullptr},       {"register_action_types", nullptr},
      {"register_listener", nullptr},   {"create_channel", nullptr},
      {"delete_channel", nullptr},
  };
  for (const auto& [operation, expected] : answers) {
    ipc::Reply reply = dispatcher.dispatch(prefix + operation, json::object());
    ASSERT_TRUE(reply.ok) << operation << ": " << reply.error;
    EXPECT_EQ(reply.value, expected) << operation;
  }

  ASSERT_TRUE(dispatcher
                  .dispatch(prefix + "notify",
                            {{"options", {{"title", "Tasks due"}, {"body", "3 tasks today"}}}})
                  .ok);
  // "show" takes the same options object as "notify"; a missing body turns into an empty string.
  ASSERT_TRUE(dispatcher.dispatch(prefix + "show", {{"options", {{"title", "Only a title"}}}}).ok);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "Tasks due");
  EXPECT_EQ(shown[0].body, "3 tasks today");
  EXPECT_EQ(shown[1].body, "");

  shown.clear();
  // The title is required and has to be a string, and the options object itself may not be left
  // out.
  EXPECT_FALSE(dispatcher.dispatch(prefix + "notify", {{"options", {{"body", "no title"}}}}).ok);
  EXPECT_FALSE(dispatcher.dispatch(prefix + "notify", {{"options", {{"title", 5}}}}).ok);
  EXPECT_FALSE(dispatcher.dispatch(prefix + "notify", json::object()).ok);
  // A bad entry in a batch shows none of it.
  EXPECT_FALSE(
      dispatcher.dispatch(prefix + "batch", {{"notifications", {{{"title", "a"}}, {{"title", 1}}}}})
          .ok);
  EXPECT_TRUE(shown.empty());
  // With valid entries, a batch calls the notifier once per entry.
  ASSERT_TRUE(
      dispatcher
          .dispatch(prefix + "batch", {{"notifications", {{{"title", "a"}}, {{"title", "b"}}}}})
          .ok);
  EXPECT_EQ(shown.size(), 2u);
}

TEST(NotificationService, PassesTheDesktopsRefusalOn) {
  ipc::Dispatcher dispatcher;
  // What the notifier throws becomes the failed reply, its text passed on word for word with no
  // prefix.
  host::register_notification_service(dispatcher, [](const host::Notification&) {
    throw std::runtime_error("failed to show the notification: no daemon");
  });
  ipc::Reply reply =
      dispatcher.dispatch("plugin:notification|notify", {{"options", {{"title", "x"}}}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "failed to show the notification: no daemon");
}

// Walks one connection through its life: refused before load, used by execute and select, then
// closed and refused again.
TEST(SqlService, CarriesThePagesStatementsToTheBridge) {
  testing_support::TempDir dir;
  bridge::Bridge bridge(dir.path() / "data");
  ipc::Dispatcher dispatcher;
  host::register_sql_service(dispatcher, bridge);
  auto run = [&](const std::string& operation, const json& args) {
    return dispatcher.dispatch("plugin:sql|" + operation, args);
  };
  const std::string db = "sqlite:test.db";

  EXPECT_EQ(run("execute", {{"db", db}, {"query", "SELECT 1"}}).error,
            "database sqlite:test.db not loaded");
  ipc::Reply loaded = run("load", {{"db", db}});
  ASSERT_TRUE(loaded.ok) << loaded.error;
  // Loading answers with the connection string itself, the same value that later calls pass as db.
  EXPECT_EQ(loaded.value, db);
  // The name after "sqlite:" is placed in the bridge's data folder, which this test did not create
  // beforehand.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "test.db"));

  ASSERT_TRUE(run("execute", {{"db", db}, {"query", "CREATE TABLE t (n INTEGER, s TEXT)"}}).ok);
  ipc::Reply inserted =
      run("execute",
          {{"db", db}, {"query", "INSERT INTO t (n, s) VALUES ($1, $2)"}, {"values", {5, "x"}}});
  ASSERT_TRUE(inserted.ok) << inserted.error;
  // One row was inserted and it is the first in the table, so both numbers in the answer are 1.
  EXPECT_EQ(inserted.value, json::array({1, 1}));
  // A null values argument counts as no parameters, the same as leaving it out.
  ipc::Reply rows =
      run("select", {{"db", db}, {"query", "SELECT n, s FROM t"}, {"values", nullptr}});
  ASSERT_TRUE(rows.ok) << rows.error;
  EXPECT_EQ(rows.value, json::parse(R"([{"n":5,"s":"x"}])"));

  EXPECT_FALSE(run("select", {{"db", db}, {"query", "SELECT"}}).ok);
  // Parameters have to come as an array; a string is refused, not taken as a single value.
  EXPECT_FALSE(run("execute", {{"db", db}, {"query", "SELECT 1"}, {"values", "5"}}).ok);
  EXPECT_EQ(run("load", {{"db", "postgres://x"}}).error, "invalid connection url: postgres://x");

  EXPECT_EQ(run("close", {{"db", db}}).value, true);
  EXPECT_FALSE(run("select", {{"db", db}, {"query", "SELECT 1"}}).ok);
  // Closing without a db argument also answers true, even with the connection already closed.
  EXPECT_EQ(run("close", json::object()).value, true);
}

// Even with --allow-page-sql the page neither edits the schema table behind SQLite's back nor
// changes the journal mode the crash safety rests on; other pragmas and reads still run.
TEST(SqlService, RefusesWritableSchemaAndJournalModeChanges) {
  testing_support::TempDir dir;
  bridge::Bridge bridge(dir.path() / "data");
  ipc::Dispatcher dispatcher;
  host::register_sql_service(dispatcher, bridge);
  const std::string db = "sqlite:test.db";
  ASSERT_TRUE(dispatcher.dispatch("plugin:sql|load", {{"db", db}}).ok);
  auto run = [&](const char* operation, const std::string& query) {
    return dispatcher.dispatch(std::string("plugin:sql|") + operation,
                               {{"db", db}, {"query", query}});
  };
  // The mode is read first and compared at the end, so the test asks for no change without fixing
  // which mode the bridge picks.
  const std::string mode = run("select", "PRAGMA journal_mode").value.dump();
  // The spellings vary in case, spacing and schema prefix, since a plain text match on one form
  // would let the others through. Reading writable_schema is refused too, whereas reading
  // journal_mode is allowed.
  for (const char* query :
       {"PRAGMA writable_schema = ON", "PRAGMA writable_schema=1",
        "pragma main.writable_schema = 1", "PRAGMA writable_schema", "PRAGMA journal_mode = DELETE",
        "PRAGMA main.journal_mode=OFF", "PRAGMA journal_mode = MEMORY"}) {
    for (const char* operation : {"execute", "select"}) {
      const auto reply = run(operation, query);
      EXPECT_FALSE(reply.ok) << operation << " " << query;
      EXPECT_NE(reply.error.find("not allowed from the page"), std::string::npos) << reply.error;
    }
  }
  EXPECT_EQ(run("select", "PRAGMA journal_mode").value.dump(), mode);
  EXPECT_TRUE(run("select", "PRAGMA user_version").ok);
  EXPECT_TRUE(run("execute", "CREATE TABLE t (n INTEGER)").ok);
}

// A few lines of page SQL once grew the process by hundreds of megabytes.
TEST(SqlService, CapsWhatOneStatementMayMakeAndAnswer) {
  testing_support::TempDir dir;
  bridge::Bridge bridge(dir.path() / "data");
  ipc::Dispatcher dispatcher;
  host::register_sql_service(dispatcher, bridge);
  const std::string db = "sqlite:test.db";
  ASSERT_TRUE(dispatcher.dispatch("plugin:sql|load", {{"db", db}}).ok);
  auto select = [&](const std::string& query) {
    return dispatcher.dispatch("plugin:sql|select", {{"db", db}, {"query", query}});
  };
  // The full message is compared, so a change of limit or wording in the service has to be
  // repeated here.
  const std::string too_large =
      "the answer is too large: a select may return at most 100000 rows and about 64 MiB; "
      "narrow it with WHERE or LIMIT";
  struct Case {
    std::string query;
    std::string error;
  };
  // Two limits are at work. Code 18 is SQLite's own size error for a single value, raised even
  // inside length(), where the answer would be one small number. The other caps the answer: 100001
  // rows is one too many, and 1000 rows of 100000 hex digits make 100000000 characters, past 64
  // MiB (67108864). The 10000000-byte blob is below that in raw bytes yet refused, so a blob
  // weighs more in the answer than its length.
  const Case cases[] = {
      {"SELECT zeroblob(10000000)", too_large},
      {"SELECT zeroblob(100000000)",
       "error returned from database: (code: 18) string or blob too big"},
      {"SELECT length(randomblob(20000000))",
       "error returned from database: (code: 18) string or blob too big"},
      {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 100001) "
       "SELECT i FROM n",
       too_large},
      {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 1000) "
       "SELECT i, hex(zeroblob(50000)) FROM n",
       too_large},
  };
  for (const Case& item : cases) {
    ipc::Reply reply = select(item.query);
    EXPECT_FALSE(reply.ok) << item.query;
    EXPECT_EQ(reply.error, item.error) << item.query;
  }
  // Works through exactly 100000 rows with a 1000000-byte blob in each, and passes because the
  // answer is one small row. The caps bound a single value and the answer, not the total a
  // statement processes.
  ipc::Reply fits = select(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 100000) "
      "SELECT count(*) AS c, max(length(zeroblob(1000000))) AS b FROM n");
  ASSERT_TRUE(fits.ok) << fits.error;
  EXPECT_EQ(fits.value, nlohmann::ordered_json::parse(R"([{"c":100000,"b":1000000}])"));
  // The connection answers again after each refusal.
  EXPECT_TRUE(select("SELECT 1").ok);
}

TEST(SqlService, RefusedWithoutTheDevelopmentOption) {
  ipc::Dispatcher dispatcher;
  // Takes no bridge: the four commands are answered with a refusal, and no database is opened.
  host::register_sql_refusal(dispatcher);
  for (const char* name :
       {"plugin:sql|load", "plugin:sql|execute", "plugin:sql|select", "plugin:sql|close"}) {
    ipc::Reply reply = dispatcher.dispatch(name, {{"db", "sqlite:acrewise.db"}});
    EXPECT_FALSE(reply.ok) << name;
    // The message starts with the full command name, so the page can tell which call was turned
    // down.
    EXPECT_EQ(reply.error, std::string(name) +
                               " is not available: the interface reaches the database through "
                               "data operations only (start ploverly with --allow-page-sql to "
                               "allow raw SQL while developing)");
  }
}

// A run killed before it could remove its launch page left the page behind for good.
TEST(LaunchPage, StalePagesGoAndLivePagesStay) {
  testing_support::TempDir dir;
  const std::filesystem::path folder = dir.path() / "run";
  // A listening socket plays the part of a host that is still running. Its port starts as 0, so
  // the system picks a free one, and getsockname then writes the real number into address.
  int live = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(live, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(live, 1), 0);
  socklen_t size = sizeof address;
  ::getsockname(live, reinterpret_cast<sockaddr*>(&address), &size);
  // The port is stored in network byte order and needs converting before it is used as a plain
  // number.
  const int live_port = ntohs(address.sin_port);
  // A port that was bound a moment ago and is free now.
  int gone = ::socket(AF_INET, SOCK_STREAM, 0);
  // address now holds the live port, so it is set back to 0; otherwise the second bind would ask
  // for a port already in use.
  address.sin_port = 0;
  ::bind(gone, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(gone, reinterpret_cast<sockaddr*>(&address), &size);
  const int dead_port = ntohs(address.sin_port);
  ::close(gone);

  // The addresses name ports 1 and 2, not the ports passed beside them, so whether a page stays
  // depends on the port argument.
  const auto live_page = host::write_launch_page(folder, live_port, "http://127.0.0.1:1/#token=a");
  const auto dead_page = host::write_launch_page(folder, dead_port, "http://127.0.0.1:2/#token=b");
  // An HTML file that write_launch_page did not create has to survive the sweep.
  std::ofstream(folder / "notes.html") << "mine";
  // Has to run while the live socket is still listening; once it is closed, both pages would look
  // abandoned.
  host::remove_stale_launch_pages(folder);
  ::close(live);
  EXPECT_TRUE(std::filesystem::exists(live_page));
  EXPECT_FALSE(std::filesystem::exists(dead_page));
  EXPECT_TRUE(std::filesystem::exists(folder / "notes.html"));
  host::remove_stale_launch_pages(dir.path() / "missing");  // nothing to do, no failure
}

}  // namespace
