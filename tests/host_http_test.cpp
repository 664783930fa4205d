#include "host/http_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>

#include "core/dispatcher.h"
#include "host/resources.h"
#include "host/worker_pool.h"

namespace {

using nlohmann::json;

constexpr char kToken[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
constexpr char kEntryPage[] =
    "<!doctype html><meta charset=\"UTF-8\"><div id=\"root\"></div>\xe2\x82\xb5";
constexpr char kScript[] = "export const answer = 42;";

struct Site {
  std::string index = resources::compress(kEntryPage);
  std::string script = resources::compress(kScript);
  std::vector<resources::Resource> table = {
      {"index.html", resources::media_type_for("index.html"), index},
      {"assets/app-1a2b.js", resources::media_type_for("assets/app-1a2b.js"), script},
  };
};

class RunningServer {
 public:
  RunningServer(const ipc::Dispatcher& dispatcher, resources::Table table,
                host::WorkerPool* pool = nullptr, int port = 0, bool fallback = false)
      : server(dispatcher, table, kToken, pool) {
    server.bind(port, fallback);
    thread_ = std::thread([this] { server.listen(); });
    for (int attempt = 0; attempt < 500 && !server.is_running(); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~RunningServer() {
    server.stop();
    thread_.join();
  }

  host::LoopbackServer server;

 private:
  std::thread thread_;
};

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatcher.add("ping", {}, [this](const json&) {
      ++calls;
      return json{{"pong", true}, {"text", "caf\xc3\xa9"}};
    });
    dispatcher.add("refuse", {{"farmId", ipc::ArgKind::kString}}, [this](const json&) -> json {
      ++calls;
      throw std::runtime_error("You do not have permission to edit this farm.");
    });
    dispatcher.add("bad_bytes", {}, [](const json&) {
      return json(
          std::string("a\xff"
                      "b"));
    });
    running = std::make_unique<RunningServer>(dispatcher, site.table);
    port = running->server.port();
  }

  httplib::Client client() {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(std::chrono::seconds(10));
    return c;
  }

  httplib::Headers good_headers() const {
    return {{"X-Ploverly-Token", kToken}, {"Origin", origin()}};
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }

  httplib::Result call(const std::string& body, const httplib::Headers& headers) {
    return client().Post("/ipc", headers, body, "application/json");
  }

  static json body_of(const httplib::Result& result) { return json::parse(result->body); }

  ipc::Dispatcher dispatcher;
  std::atomic<int> calls{0};
  Site site;
  std::unique_ptr<RunningServer> running;
  int port = 0;
};

TEST_F(HttpServerTest, RefusesCallsWithoutTheSecretOrFromElsewhere) {
  std::string ping = R"({"cmd":"ping","args":{}})";
  std::string wrong_port = std::to_string(port + 1);
  const std::vector<std::pair<std::string, httplib::Headers>> refused = {
      {"no token", {}},
      {"empty token", {{"X-Ploverly-Token", ""}}},
      {"wrong token", {{"X-Ploverly-Token", std::string(64, '0')}}},
      {"token prefix", {{"X-Ploverly-Token", std::string(kToken).substr(0, 32)}}},
      {"token twice", {{"X-Ploverly-Token", kToken}, {"X-Ploverly-Token", kToken}}},
      {"foreign host",
       {{"X-Ploverly-Token", kToken}, {"Host", "evil.example:" + std::to_string(port)}}},
      {"host without port", {{"X-Ploverly-Token", kToken}, {"Host", "127.0.0.1"}}},
      {"host with other port", {{"X-Ploverly-Token", kToken}, {"Host", "127.0.0.1:" + wrong_port}}},
      {"foreign origin", {{"X-Ploverly-Token", kToken}, {"Origin", "http://evil.example"}}},
      {"null origin", {{"X-Ploverly-Token", kToken}, {"Origin", "null"}}},
      {"origin with other port",
       {{"X-Ploverly-Token", kToken}, {"Origin", "http://127.0.0.1:" + wrong_port}}},
      {"https origin",
       {{"X-Ploverly-Token", kToken}, {"Origin", "https://127.0.0.1:" + std::to_string(port)}}},
  };
  for (const auto& [name, headers] : refused) {
    auto result = call(ping, headers);
    ASSERT_TRUE(result) << name;
    EXPECT_EQ(result->status, 403) << name;
    EXPECT_TRUE(body_of(result)["error"].get<std::string>().starts_with("forbidden")) << name;
  }
  EXPECT_EQ(calls, 0);

  const std::vector<std::pair<std::string, httplib::Headers>> accepted = {
      {"token only", {{"X-Ploverly-Token", kToken}}},
      {"same origin", good_headers()},
      {"localhost",
       {{"X-Ploverly-Token", kToken},
        {"Host", "localhost:" + std::to_string(port)},
        {"Origin", "http://localhost:" + std::to_string(port)}}},
  };
  for (const auto& [name, headers] : accepted) {
    auto result = call(ping, headers);
    ASSERT_TRUE(result) << name;
    EXPECT_EQ(result->status, 200) << name << ": " << result->body;
  }
  EXPECT_EQ(calls, 3);
}

// The Host and Origin checks: on port 80 a browser names the server without a port.
TEST(HttpServer, NamesItselfAsBrowsersDo) {
  struct Case {
    std::string_view authority;
    int port;
    bool ours;
  };
  const Case cases[] = {
      {"127.0.0.1:8080", 8080, true},   {"localhost:8080", 8080, true},
      {"127.0.0.1", 80, true},          {"localhost", 80, true},
      {"127.0.0.1:80", 80, true},       {"127.0.0.1", 8080, false},
      {"127.0.0.1:80", 8080, false},    {"127.0.0.1:8080", 80, false},
      {"127.0.0.1:08080", 8080, false}, {"127.0.0.1:8080x", 8080, false},
      {"127.0.0.10:8080", 8080, false}, {"localhost.evil.example", 80, false},
      {"evil.example:80", 80, false},   {"", 80, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::names_this_server(c.authority, c.port), c.ours)
        << c.authority << " on port " << c.port;
  }
}

TEST_F(HttpServerTest, NeverApprovesCrossOriginRequests) {
  httplib::Headers preflight = {{"Origin", "http://evil.example"},
                                {"Access-Control-Request-Method", "POST"},
                                {"Access-Control-Request-Headers", "x-ploverly-token"}};
  for (const char* path : {"/ipc", "/", "/index.html"}) {
    auto result = client().Options(path, preflight);
    ASSERT_TRUE(result) << path;
    EXPECT_TRUE(result->status == 403 || result->status == 405) << path << " " << result->status;
    EXPECT_FALSE(result->has_header("Access-Control-Allow-Origin")) << path;
  }
  auto good = call(R"({"cmd":"ping"})", good_headers());
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 200);
  for (const auto& [name, value] : good->headers) {
    EXPECT_FALSE(name.starts_with("Access-Control")) << name;
  }
}

TEST_F(HttpServerTest, AnswersCallsInTheWireFormat) {
  auto ok = call(R"({"cmd":"ping","args":{}})", good_headers());
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(body_of(ok), (json{{"result", {{"pong", true}, {"text", "caf\xc3\xa9"}}}}));

  // Absent and null args both mean "no arguments".
  for (const char* body : {R"({"cmd":"ping"})", R"({"cmd":"ping","args":null})"}) {
    auto result = call(body, good_headers());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << body;
  }

  auto refused = call(R"({"cmd":"refuse","args":{"farmId":"f1"}})", good_headers());
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_EQ(body_of(refused), (json{{"error", "You do not have permission to edit this farm."}}));

  auto unknown = call(R"({"cmd":"no_such_command"})", good_headers());
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 400);
  EXPECT_EQ(body_of(unknown)["error"], "unknown command no_such_command");

  auto missing = call(R"({"cmd":"refuse","args":{}})", good_headers());
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 400);
  EXPECT_EQ(
      body_of(missing)["error"],
      "invalid args `farmId` for command `refuse`: command refuse missing required key farmId");

  // Text that is not UTF-8 still answers, with the bad byte replaced.
  auto replaced = call(R"({"cmd":"bad_bytes"})", good_headers());
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->status, 200);
  EXPECT_EQ(body_of(replaced)["result"],
            "a\xef\xbf\xbd"
            "b");
}

TEST_F(HttpServerTest, RejectsMalformedBodiesWithAClearText) {
  const std::pair<std::string, std::string> cases[] = {
      {"{not json", "malformed request: the body is not valid JSON"},
      {"", "malformed request: the body is not valid JSON"},
      {"[]", R"(malformed request: expected {"cmd": string, "args": object})"},
      {R"({"args":{}})", R"(malformed request: expected {"cmd": string, "args": object})"},
      {R"({"cmd":7})", R"(malformed request: expected {"cmd": string, "args": object})"},
  };
  for (const auto& [body, error] : cases) {
    auto result = call(body, good_headers());
    ASSERT_TRUE(result) << body;
    EXPECT_EQ(result->status, 400) << body;
    EXPECT_EQ(body_of(result)["error"], error) << body;
  }
  auto args_not_object = call(R"({"cmd":"ping","args":[1]})", good_headers());
  ASSERT_TRUE(args_not_object);
  EXPECT_EQ(args_not_object->status, 400);
  EXPECT_EQ(body_of(args_not_object)["error"], "invalid args for command ping: expected an object");
  EXPECT_EQ(calls, 0);
}

TEST_F(HttpServerTest, RefusesBodiesOverEightMebibytes) {
  std::string padding(host::kMaxRequestBody, ' ');
  std::string over = R"({"cmd":"ping","args":{}})" + padding;
  auto sized = call(over, good_headers());
  ASSERT_TRUE(sized);
  EXPECT_EQ(sized->status, 413);
  EXPECT_EQ(body_of(sized)["error"], "request body too large: the limit is 8 MiB");

  // Chunked bodies carry no length up front; the limit holds all the same.
  std::size_t sent = 0;
  auto chunked = client().Post(
      "/ipc", good_headers(),
      [&](std::size_t, httplib::DataSink& sink) {
        std::string chunk(1024 * 1024, ' ');
        if (sent > host::kMaxRequestBody + chunk.size()) {
          sink.done();
          return true;
        }
        sent += chunk.size();
        return sink.write(chunk.data(), chunk.size());
      },
      "application/json");
  if (chunked) {
    EXPECT_EQ(chunked->status, 413);
  } else {
    ADD_FAILURE() << "chunked request failed: " << httplib::to_string(chunked.error());
  }

  // Just under the limit is fine.
  std::string under = R"({"cmd":"ping","args":{}})";
  under += std::string(host::kMaxRequestBody - under.size(), ' ');
  auto fits = call(under, good_headers());
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->status, 200);
}

TEST_F(HttpServerTest, ServesDecodedResourcesWithTheirMediaTypes) {
  struct Case {
    std::string path;
    std::string body;
    std::string type;
  };
  const Case cases[] = {
      {"/", kEntryPage, "text/html; charset=utf-8"},
      {"/index.html", kEntryPage, "text/html; charset=utf-8"},
      {"/assets/app-1a2b.js", kScript, "text/javascript; charset=utf-8"},
      {"/assets/app-1a2b.js?v=1", kScript, "text/javascript; charset=utf-8"},
      {"/farms/42/settings", kEntryPage, "text/html; charset=utf-8"},
      {"/%61ssets/app-1a2b.js", kScript, "text/javascript; charset=utf-8"},
  };
  auto c = client();
  for (const Case& item : cases) {
    auto result = c.Get(item.path);
    ASSERT_TRUE(result) << item.path;
    EXPECT_EQ(result->status, 200) << item.path;
    EXPECT_EQ(result->body, item.body) << item.path;
    EXPECT_EQ(result->get_header_value("Content-Type"), item.type) << item.path;
  }
}

// The stored Brotli bytes go out untouched to clients that take them (no compression work per
// request); other clients get the decoded bytes, whatever other codings they accept.
TEST_F(HttpServerTest, SendsStoredBrotliOnlyToClientsThatAcceptIt) {
  auto c = client();
  c.set_decompress(false);
  struct Case {
    const char* accept;
    bool brotli;
  };
  for (const Case& item : {Case{"gzip, deflate, br", true}, Case{"br;q=1.0", true},
                           Case{"gzip", false}, Case{"br;q=0", false}, Case{"", false}}) {
    httplib::Headers headers;
    if (*item.accept) headers.emplace("Accept-Encoding", item.accept);
    auto result = c.Get("/assets/app-1a2b.js", headers);
    ASSERT_TRUE(result) << item.accept;
    EXPECT_EQ(result->status, 200) << item.accept;
    if (item.brotli) {
      EXPECT_EQ(result->get_header_value("Content-Encoding"), "br") << item.accept;
      EXPECT_EQ(resources::decompress(result->body), kScript) << item.accept;
    } else {
      EXPECT_FALSE(result->has_header("Content-Encoding")) << item.accept;
      EXPECT_EQ(result->body, kScript) << item.accept;
    }
  }
}

TEST(HttpServer, AnswersNotFoundWithoutAnEntryPage) {
  ipc::Dispatcher dispatcher;
  std::string script = resources::compress(kScript);
  std::vector<resources::Resource> table = {{"app.js", "text/javascript; charset=utf-8", script}};
  RunningServer running(dispatcher, table);
  httplib::Client client("127.0.0.1", running.server.port());
  auto found = client.Get("/app.js");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->status, 200);
  auto missing = client.Get("/");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST(HttpServer, ServesOnTheWorkerPoolWithKeepAlive) {
  ipc::Dispatcher dispatcher;
  dispatcher.add("echo", {{"n", ipc::ArgKind::kNumber}},
                 [](const json& args) { return args["n"]; });
  host::WorkerPool pool(4);
  RunningServer running(dispatcher, {}, &pool);
  httplib::Client client("127.0.0.1", running.server.port());
  client.set_keep_alive(true);
  for (int n = 0; n < 50; ++n) {
    auto result =
        client.Post("/ipc", {{"X-Ploverly-Token", kToken}},
                    json{{"cmd", "echo"}, {"args", {{"n", n}}}}.dump(), "application/json");
    ASSERT_TRUE(result) << n;
    EXPECT_EQ(json::parse(result->body)["result"], n);
  }
}

TEST(HttpServer, TakenPortsFallBackOnlyWhenAllowed) {
  ipc::Dispatcher dispatcher;
  RunningServer first(dispatcher, {});
  int taken = first.server.port();

  host::LoopbackServer exact(dispatcher, {}, kToken);
  EXPECT_THROW(exact.bind(taken, false), std::runtime_error);

  host::LoopbackServer moved(dispatcher, {}, kToken);
  int port = moved.bind(taken, true);
  EXPECT_NE(port, taken);
  EXPECT_GT(port, 0);
  EXPECT_EQ(moved.launch_url(), "http://127.0.0.1:" + std::to_string(port) + "/#token=" + kToken);
}

}  // namespace
