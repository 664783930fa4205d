#include "host/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

#include "core/call_body.h"
#include "core/dispatcher.h"
#include "host/resources.h"
#include "host/worker_pool.h"

namespace {

using nlohmann::json;

// It has 64 characters, as do the wrong values some tests send, so those are told apart by content
// and not by length.
constexpr char kToken[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// The last three bytes form one UTF-8 character, so comparing bodies also catches a page that was
// cut short or re-encoded.
constexpr char kEntryPage[] =
    "<!doctype html><meta charset=\"UTF-8\"><div id=\"root\"></div>\xe2\x82\xb5";
constexpr char kScript[] = "export const answer = 42;";
// A chunk the entry script imports only when a screen needs it.
constexpr char kChunk[] = "export function FarmChart() { return null; }";

// Members are initialized in the order they are declared, and the table's initializers read the
// three compressed strings, so the strings must stay above it.
struct Site {
  std::string index = resources::compress(kEntryPage);
  std::string script = resources::compress(kScript);
  std::string chunk = resources::compress(kChunk);
  std::vector<resources::Resource> table = {
      {"index.html", resources::media_type_for("index.html"), index},
      {"assets/app-1a2b.js", resources::media_type_for("assets/app-1a2b.js"), script},
      {"assets/farm-chart-9f8e.js", resources::media_type_for("assets/farm-chart-9f8e.js"), chunk},
  };
};

// A socket that speaks whatever bytes a test writes, for requests no HTTP client would send.
class RawConnection {
 public:
  explicit RawConnection(int port, int timeout_ms = 5000) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    // Splits the milliseconds into seconds and microseconds: 5000 gives 5 s and 0 us, 1500 would
    // give 1 s and 500000 us. The limit applies to each recv and not to the whole exchange.
    timeval timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    // A failed connect is recorded here and does not throw; tests that depend on the connection
    // ask connected() first.
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() { close(fd_); }
  // The destructor closes the descriptor, so a copy would close it a second time.
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  // False once the server has closed its side.
  bool send(std::string_view bytes) {
    // The kernel may take just part of the bytes, so the loop drops what was sent and goes on with
    // the rest. A send shortly after the peer closes can still succeed, and the failure then shows
    // on a later call.
    while (!bytes.empty()) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error return, where the default
      // would be a SIGPIPE that ends the test process.
      ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }
  // Everything until the server closes the connection or the timeout passes.
  std::string read_all() {
    std::string text;
    char buffer[4096];
    ssize_t got;
    // recv gives 0 on an orderly close and -1 on a timeout or reset. Both end the loop, and the
    // text received so far is returned, so a connection that the server keeps open costs the
    // caller the full timeout.
    while ((got = recv(fd_, buffer, sizeof buffer, 0)) > 0)
      text.append(buffer, static_cast<std::size_t>(got));
    return text;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  // The search resumes one character after each match, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class RunningServer {
 public:
  RunningServer(const ipc::Dispatcher& dispatcher, resources::Table table,
                host::WorkerPool* pool = nullptr, int port = 0, bool fallback = false)
      : server(dispatcher, table, kToken, pool) {
    // The server hangs up on refused bodies; the test's HTTP client writing the rest must not
    // be killed for it.
    std::signal(SIGPIPE, SIG_IGN);
    // Binding happens on the calling thread before the listener exists, so an exception from it
    // reaches the test with no thread left to join, and the port is known once the constructor
    // returns. Port 0 lets the system choose a free one.
    server.bind(port, fallback);
    thread_ = std::thread([this] { server.listen(); });
    // Waits at most 500 times 2 ms, about one second, for the listener to come up. If it does not,
    // the constructor still returns and the test's first request shows the failure.
    for (int attempt = 0; attempt < 500 && !server.is_running(); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~RunningServer() {
    // The thread ends when listen() returns, so the stop has to come before the join.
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
    // The counter goes up inside the command, so a request turned away before dispatch leaves it
    // unchanged. The accented text checks that UTF-8 survives the round trip.
    dispatcher.add("ping", {}, [this](const json&) {
      ++calls;
      return json{{"pong", true}, {"text", "caf\xc3\xa9"}};
    });
    // Counts first and then throws, which lets a test see the exception's text come back as the
    // error of the call.
    dispatcher.add("refuse", {{"farmId", ipc::ArgKind::kString}}, [this](const json&) -> json {
      ++calls;
      throw std::runtime_error("You do not have permission to edit this farm.");
    });
    dispatcher.add("bad_bytes", {}, [](const json&) {
      // The byte 0xff cannot occur in UTF-8. The literal is split because a hex escape takes in
      // every hex digit that follows, so the letter b would otherwise become part of it.
      return json(
          std::string("a\xff"
                      "b"));
    });
    // The server starts after the commands are registered, so no request can meet a half-filled
    // dispatcher.
    running = std::make_unique<RunningServer>(dispatcher, site.table);
    port = running->server.port();
  }

  // A new client is made for each use, so calls made through it do not share a connection or its
  // state.
  httplib::Client client() {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(std::chrono::seconds(10));
    return c;
  }

  httplib::Headers good_headers() const {
    return {{"X-Ploverly-Token", kToken}, {"Origin", origin()}};
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }

  // The result is empty when no response arrived, so tests assert it before they read the status
  // or body.
  httplib::Result call(const std::string& body, const httplib::Headers& headers) {
    return client().Post("/ipc", headers, body, "application/json");
  }

  // Parsing throws when the body is not JSON, which fails the test.
  static json body_of(const httplib::Result& result) { return json::parse(result->body); }

  ipc::Dispatcher dispatcher;
  std::atomic<int> calls{0};
  Site site;
  // Members are destroyed in reverse order, so the server stops and its thread is joined before
  // the resources, the counter and the dispatcher go away. Moving this above them would let a
  // running command touch destroyed members.
  std::unique_ptr<RunningServer> running;
  int port = 0;
};

TEST_F(HttpServerTest, RefusesCallsWithoutTheSecretOrFromElsewhere) {
  std::string ping = R"({"cmd":"ping","args":{}})";
  // This is just text that must not match, so even 65536, when the port is 65535, serves the
  // purpose.
  std::string wrong_port = std::to_string(port + 1);
  // The Host and Origin cases carry the right token, so the named header alone must cause the
  // refusal. Headers is a multimap, so "token twice" really sends two header lines, and even two
  // correct values are refused.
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
  // No refused request got as far as the command.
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
  // One call for each accepted entry: the token alone, the numeric origin and the localhost
  // origin.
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
  // This is the question a browser asks before it sends a cross-origin POST with a custom header.
  // Without Access-Control-Allow-Origin in the answer the browser does not send the real request.
  httplib::Headers preflight = {{"Origin", "http://evil.example"},
                                {"Access-Control-Request-Method", "POST"},
                                {"Access-Control-Request-Headers", "x-ploverly-token"}};
  for (const char* path : {"/ipc", "/", "/index.html"}) {
    auto result = client().Options(path, preflight);
    ASSERT_TRUE(result) << path;
    // Either status will do, since what matters to the browser is that the approving header is
    // absent.
    EXPECT_TRUE(result->status == 403 || result->status == 405) << path << " " << result->status;
    EXPECT_FALSE(result->has_header("Access-Control-Allow-Origin")) << path;
  }
  auto good = call(R"({"cmd":"ping"})", good_headers());
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 200);
  // A successful call must not carry such headers either, whatever their exact name.
  for (const auto& [name, value] : good->headers) {
    EXPECT_FALSE(name.starts_with("Access-Control")) << name;
  }
}

TEST_F(HttpServerTest, AnswersCallsInTheWireFormat) {
  auto ok = call(R"({"cmd":"ping","args":{}})", good_headers());
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->get_header_value("Content-Type"), "application/json");
  // Comparing the whole object also proves that a success carries no "error" key beside "result".
  EXPECT_EQ(body_of(ok), (json{{"result", {{"pong", true}, {"text", "caf\xc3\xa9"}}}}));

  // Absent and null args both mean "no arguments".
  for (const char* body : {R"({"cmd":"ping"})", R"({"cmd":"ping","args":null})"}) {
    auto result = call(body, good_headers());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << body;
  }

  auto refused = call(R"({"cmd":"refuse","args":{"farmId":"f1"}})", good_headers());
  ASSERT_TRUE(refused);
  // An exception thrown by a command becomes a 400 with its text unchanged; the server itself
  // keeps running.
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
  // The single byte 0xff comes back as the three bytes of U+FFFD. Without the replacement the
  // client could not parse the answer, since JSON text has to be valid UTF-8.
  EXPECT_EQ(body_of(replaced)["result"],
            "a\xef\xbf\xbd"
            "b");
}

TEST_F(HttpServerTest, RejectsMalformedBodiesWithAClearText) {
  // Two stages have their own texts. The first two bodies, one of them empty, are not JSON at all;
  // the other three parse, but they are not an object with a string under "cmd".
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
  // Here the command name is readable, so the error can name it, unlike the general texts above.
  auto args_not_object = call(R"({"cmd":"ping","args":[1]})", good_headers());
  ASSERT_TRUE(args_not_object);
  EXPECT_EQ(args_not_object->status, 400);
  EXPECT_EQ(body_of(args_not_object)["error"], "invalid args for command ping: expected an object");
  EXPECT_EQ(calls, 0);
}

TEST_F(HttpServerTest, RefusesBodiesOverOneMebibyteAndBodiesWithoutALength) {
  // Refused on the length alone, before a byte of the body is read.
  RawConnection over(port);
  // The header announces one byte more than the limit and no body follows, so the answer cannot
  // depend on having read one.
  over.send("POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
            "\r\nX-Ploverly-Token: " + kToken +
            "\r\nContent-Length: " + std::to_string(host::kMaxRequestBody + 1) + "\r\n\r\n");
  std::string refused = over.read_all();
  EXPECT_TRUE(refused.starts_with("HTTP/1.1 413")) << refused;
  EXPECT_NE(refused.find(R"({"error":"request body too large: the limit is 1 MiB"})"),
            std::string::npos)
      << refused;

  // Headers alone again: a client still sending its chunks when the refusal closes the
  // connection would see a reset instead of the answer.
  RawConnection chunked(port);
  // A chunked request does not state its size up front, so there is nothing to compare with the
  // limit and the server answers 411.
  chunked.send("POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
               "\r\nX-Ploverly-Token: " + kToken + "\r\nTransfer-Encoding: chunked\r\n\r\n");
  std::string length_required = chunked.read_all();
  EXPECT_TRUE(length_required.starts_with("HTTP/1.1 411")) << length_required;

  std::string under = R"({"cmd":"ping","args":{}})";
  // JSON allows trailing white space, so padding brings a valid call to exactly the limit, which
  // must still be accepted.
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
  // The query string plays no part in the lookup, and %61 decodes to the letter a before it. A
  // path such as /farms/42/settings matches no resource and gets the entry page, so that the
  // page's own routes survive a reload.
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
  // Keeps httplib from unpacking the body, so the test sees the bytes as they were sent.
  c.set_decompress(false);
  struct Case {
    const char* accept;
    bool brotli;
  };
  // "br;q=0" mentions the coding but rules it out, so looking for "br" in the header is not
  // enough. The empty entry sends no Accept-Encoding from the test at all.
  for (const Case& item : {Case{"gzip, deflate, br", true}, Case{"br;q=1.0", true},
                           Case{"gzip", false}, Case{"br;q=0", false}, Case{"", false}}) {
    httplib::Headers headers;
    if (*item.accept) headers.emplace("Accept-Encoding", item.accept);
    auto result = c.Get("/assets/app-1a2b.js", headers);
    ASSERT_TRUE(result) << item.accept;
    EXPECT_EQ(result->status, 200) << item.accept;
    if (item.brotli) {
      EXPECT_EQ(result->get_header_value("Content-Encoding"), "br") << item.accept;
      // Decoding before the comparison shows that the body really is Brotli and matches its
      // Content-Encoding.
      EXPECT_EQ(resources::decompress(result->body), kScript) << item.accept;
    } else {
      EXPECT_FALSE(result->has_header("Content-Encoding")) << item.accept;
      EXPECT_EQ(result->body, kScript) << item.accept;
    }
  }
}

TEST_F(HttpServerTest, ServesLazyChunksAndRefusesUnknownAssets) {
  auto c = client();
  c.set_decompress(false);
  httplib::Headers brotli{{"Accept-Encoding", "gzip, deflate, br"}};
  auto chunk = c.Get("/assets/farm-chart-9f8e.js", brotli);
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->status, 200);
  EXPECT_EQ(chunk->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(chunk->get_header_value("Content-Encoding"), "br");
  EXPECT_EQ(resources::decompress(chunk->body), kChunk);
  // The year is 31536000 seconds. Because "immutable" tells browsers not to ask again, changed
  // content needs a new file name.
  EXPECT_EQ(chunk->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
  EXPECT_NE(chunk->get_header_value("Content-Security-Policy").find("script-src 'self'"),
            std::string::npos);

  // A stale name (an older build's chunk) must not get the entry page as its script.
  for (const char* path : {"/assets/farm-chart-0000.js", "/assets/missing.css"}) {
    // The 404 is plain text and not compressed, although the client accepts Brotli. The rfind at
    // position 0 is a prefix test, so a charset may follow the type.
    auto missing = c.Get(path, brotli);
    ASSERT_TRUE(missing) << path;
    EXPECT_EQ(missing->status, 404) << path;
    EXPECT_FALSE(missing->has_header("Content-Encoding")) << path;
    EXPECT_EQ(missing->get_header_value("Content-Type").rfind("text/plain", 0), 0u) << path;
  }
  // Only a leading assets segment marks a file; the same word deeper in a path is still a route
  // and gets the entry page.
  auto route = c.Get("/farms/42/assets");
  ASSERT_TRUE(route);
  EXPECT_EQ(route->status, 200);
}

TEST(HttpServer, AnswersNotFoundWithoutAnEntryPage) {
  ipc::Dispatcher dispatcher;
  std::string script = resources::compress(kScript);
  // The table has no index.html, so the fallback for unknown paths has nothing to serve and must
  // end in a 404.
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
  // Declared before the server, so it is destroyed after the server has stopped using it.
  host::WorkerPool pool(4);
  RunningServer running(dispatcher, {}, &pool);
  httplib::Client client("127.0.0.1", running.server.port());
  client.set_keep_alive(true);
  // All fifty calls go through one client, which may reuse its connection. The echoed number shows
  // that each answer belongs to its own request.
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

  // This server and the next are bound but do not listen, so they need no thread. The first server
  // holds the port for the whole test.
  host::LoopbackServer exact(dispatcher, {}, kToken);
  EXPECT_THROW(exact.bind(taken, false), std::runtime_error);

  host::LoopbackServer moved(dispatcher, {}, kToken);
  int port = moved.bind(taken, true);
  EXPECT_NE(port, taken);
  EXPECT_GT(port, 0);
  // The token stands after the # because browsers do not send the fragment to the server, which
  // keeps it out of the request line.
  EXPECT_EQ(moved.launch_url(), "http://127.0.0.1:" + std::to_string(port) + "/#token=" + kToken);
}

// A Range header once made the server copy memory past the resource into the answer.
TEST_F(HttpServerTest, RangeRequestsGetTheWholeResourceAndNothingElse) {
  auto c = client();
  // The ranges run past the end, start past the end, count from the end and run backwards. Each
  // must yield a plain 200 with the full page, not a 206 or 416. Asking for "identity" lets the
  // body be compared directly.
  for (const char* range : {"bytes=0-2000000", "bytes=999999999-", "bytes=-5", "bytes=5-2"}) {
    auto result = c.Get("/", {{"Range", range}, {"Accept-Encoding", "identity"}});
    ASSERT_TRUE(result) << range;
    EXPECT_EQ(result->status, 200) << range;
    EXPECT_EQ(result->body, kEntryPage) << range;
    EXPECT_FALSE(result->has_header("Content-Range")) << range;
  }
}

TEST_F(HttpServerTest, EveryRequestMustNameThisServer) {
  auto c = client();
  for (const char* path : {"/", "/assets/app-1a2b.js", "/ipc/session"}) {
    auto foreign = c.Get(path, {{"Host", "rebound.example:" + std::to_string(port)}});
    ASSERT_TRUE(foreign) << path;
    EXPECT_EQ(foreign->status, 403) << path;
    EXPECT_EQ(foreign->body.find("export const"), std::string::npos) << path;
  }
}

TEST_F(HttpServerTest, DeeplyNestedArgumentsAreRefusedAndTheServerLives) {
  // Wraps the inner text in the given depth of arrays or objects: with depth 2 and inner 1 it
  // gives [[1]] or {"a":{"a":1}}.
  auto nested = [](char open, char close, const std::string& inner, std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open == '{' ? std::string("{\"a\":") : "[";
    text += inner;
    text += std::string(depth, close);
    return text;
  };
  // All three stay under the 1 MiB body limit, the largest at about 600 kB, so the refusal comes
  // from the depth and not from the size.
  const std::string bodies[] = {
      R"({"cmd":"ping","args":{"x":)" + nested('[', ']', "1", 60000) + "}}",
      R"({"cmd":"ping","args":)" + nested('{', '}', "1", 30000) + "}",
      R"({"cmd":"ping","args":{"x":)" + nested('[', ']', "", 300000),  // unbalanced too
  };
  for (const std::string& body : bodies) {
    auto result = call(body, good_headers());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
    EXPECT_EQ(body_of(result)["error"], "malformed request: the body nests deeper than 64 levels");
  }
  // Brackets in strings are text, and real nesting up to the limit is fine.
  std::string fine = R"({"cmd":"ping","args":{"x":)" + nested('[', ']', R"("[[[[{{{{")", 60) + "}}";
  // Sixty arrays inside "args" inside the outer object make 62 levels, under the limit of 64. If
  // the eight brackets in the string counted, it would be 70 and the call would be refused.
  auto ok = call(fine, good_headers());
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(calls, 1);
}

// Clients that trickle their headers once held every thread the calls needed.
TEST_F(HttpServerTest, SlowClientsDoNotDelayOthers) {
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 16; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port));
    ASSERT_TRUE(slow.back()->connected());
    // The blank line that ends the headers is left out, so the server has to go on waiting for the
    // rest of each request.
    slow.back()->send("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n");
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    // A new header line on each connection every 300 ms keeps the slow clients from looking idle.
    while (!done) {
      for (auto& connection : slow) connection->send("X-Slow: 1\r\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });
  // Gives the server time to take in the slow connections before the timing starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (int i = 0; i < 3; ++i) {
    // A new client in each round means that accepting the connection is part of what must finish
    // within a second.
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(std::chrono::seconds(1));
    c.set_read_timeout(std::chrono::seconds(1));
    auto started = std::chrono::steady_clock::now();
    auto result = c.Post("/ipc", good_headers(), R"({"cmd":"ping"})", "application/json");
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    auto page = c.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
  }
  // The trickling thread ends on this flag, so it must be set before the join. The join in turn
  // must come before the connections it writes to are destroyed.
  done = true;
  trickle.join();
}

// A refused body must not be read as further requests on the same connection.
TEST_F(HttpServerTest, NothingAfterARefusedBodyIsAnswered) {
  std::string host_line = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  // A complete request of its own. If the server took it out of a refused body, the answer would
  // hold a second status line and the script's text.
  std::string hidden = "GET /assets/app-1a2b.js HTTP/1.1\r\n" + host_line + "\r\n";
  std::string chunk = hidden + std::string(64, ' ');
  char size[16];
  // Chunk sizes are written in hexadecimal: a chunk of 100 bytes is announced as 64.
  std::snprintf(size, sizeof size, "%zx", chunk.size());
  // The three refusals differ: a body without a length, a declared length over the limit, and a
  // missing token with a correct length. In the last one the second copy lies after the declared
  // body, so even a properly separated follow-up request must go unanswered.
  const std::string requests[] = {
      "POST /ipc HTTP/1.1\r\n" + host_line + "X-Ploverly-Token: " + kToken +
          "\r\nTransfer-Encoding: chunked\r\n\r\n" + size + "\r\n" + chunk + "\r\n0\r\n\r\n" +
          hidden,
      "POST /ipc HTTP/1.1\r\n" + host_line + "X-Ploverly-Token: " + kToken +
          "\r\nContent-Length: 2000000\r\n\r\n" + hidden + hidden,
      "POST /ipc HTTP/1.1\r\n" + host_line + "Content-Length: " + std::to_string(hidden.size()) +
          "\r\n\r\n" + hidden + hidden,
  };
  for (const std::string& request : requests) {
    RawConnection connection(port);
    ASSERT_TRUE(connection.connected());
    connection.send(request);
    std::string answer = connection.read_all();
    // Counting status lines shows how many requests were answered, whatever their outcome.
    EXPECT_EQ(count_of(answer, "HTTP/1.1 "), 1u) << answer;
    EXPECT_EQ(answer.find("export const"), std::string::npos) << answer;
  }
}

std::size_t resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The line looks like "VmRSS:   12345 kB". Six characters are the label, and stoul skips the
    // blanks and stops before the unit, giving 12345.
    if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6));
  }
  // Reached when the file or the line is missing, as on systems without /proc.
  return 0;
}

// A body of empty objects once parsed into forty times its size, and sixteen at once stayed.
std::string empty_objects(std::size_t bytes) {
  // Each further object adds three bytes and the closing brackets take three more, hence the 6 in
  // the loop; the result stays just below the requested size. For 40 bytes the start has 29, two
  // objects bring it to 35, and the ending makes 38.
  std::string body = R"({"cmd":"ping","args":{"x":[{})";
  while (body.size() + 6 < bytes) body += ",{}";
  return body + "]}}";
}

TEST_F(HttpServerTest, ParallelLargeBodiesKeepMemoryBounded) {
  // Eight times the body limit, so it is to be refused on its declared length.
  const std::string big(8 * 1024 * 1024, ' ');
  const std::string full =
      R"({"cmd":"ping","args":{}})" + std::string(host::kMaxRequestBody - 24, ' ');
  const std::string objects = empty_objects(host::kMaxRequestBody);
  // Just within the per-call limit: only the in-flight budget bounds these.
  const std::string many = empty_objects(3 * ipc::kMaxCallElements / 2 - 100);
  std::size_t before = resident_kib();
  std::atomic<int> answered{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < 32; ++i) {
    senders.emplace_back([&, i] {
      // With 32 senders, i % 4 gives eight requests of each kind.
      const std::string& body = i % 4 == 0 ? big : i % 4 == 1 ? full : i % 4 == 2 ? objects : many;
      RawConnection connection(port, 10000);
      connection.send("POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                      "\r\nX-Ploverly-Token: " + kToken + "\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n");
      // The result is ignored on purpose: the server may refuse and close while the body is still
      // being written. What counts is that each sender gets a status line.
      connection.send(body);
      if (connection.read_all().starts_with("HTTP/1.1 ")) ++answered;
    });
  }
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(answered, 32);
  // Refused bodies are never buffered, and accepted ones are bounded in size and number.
  EXPECT_LT(resident_kib() - std::min(before, resident_kib()), 64u * 1024);
}

// Bursts of bodies just under the cap once left the process three times larger than before
// (56 to 183 MB): the memory of the parsed values stayed in the workers' heaps.
TEST_F(HttpServerTest, MemoryBoundedAfterBurstsOfLargeBodies) {
  std::string body = R"({"cmd":"ping","args":{"x":[)";
  // Each entry takes 63 bytes, so about 16,600 fit into 1 MiB, well under the 50000 values allowed
  // per call. Sixty characters are too long for the in-place storage of common std::string
  // implementations, so each parsed string needs heap memory of its own.
  const std::string item = "\"" + std::string(60, 'a') + "\",";
  while (body.size() + item.size() + 8 < host::kMaxRequestBody) body += item;
  // These are the 8 bytes the loop kept free; the last element has no comma after it.
  body += R"("end"]}})";
  // Eight bodies are sent in parallel and all are answered before the burst ends, so bursts do not
  // overlap.
  auto burst = [&] {
    std::vector<std::thread> senders;
    for (int i = 0; i < 8; ++i) {
      senders.emplace_back([&] {
        RawConnection connection(port, 10000);
        connection.send("POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nX-Ploverly-Token: " + kToken + "\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n");
        connection.send(body);
        EXPECT_TRUE(connection.read_all().starts_with("HTTP/1.1 200"));
      });
    }
    for (std::thread& sender : senders) sender.join();
  };
  // One call before the first reading puts the memory needed for handling any call into the
  // baseline.
  ASSERT_TRUE(call(R"({"cmd":"ping"})", good_headers()));
  const std::size_t before = resident_kib();
  for (int i = 0; i < 5; ++i) burst();
  // The last connection's completion runs just after its answer is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::size_t after = resident_kib();
  // Allows a fifth more plus 8 MiB: from 50000 KiB the bound is 60000 + 8192 = 68192 KiB. The
  // multiplication has to come first, since 12 / 10 alone is 1 in integers.
  EXPECT_LE(after, before * 12 / 10 + 8 * 1024) << before << " KiB before, " << after << " after";
}

TEST_F(HttpServerTest, ProtectiveHeadersOnEveryAnswer) {
  auto c = client();
  auto page = c.Get("/farms/42");
  auto asset = c.Get("/assets/app-1a2b.js");
  auto ipc = call(R"({"cmd":"ping"})", good_headers());
  auto refused = call(R"({"cmd":"ping"})", {});
  // Covers a page route, an asset, a successful call and a refused one. The loop takes pointers
  // because an httplib result can be moved but not copied.
  for (auto* result : {&page, &asset, &ipc, &refused}) {
    ASSERT_TRUE(*result);
    const std::string policy = (*result)->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
    EXPECT_NE(policy.find("connect-src 'self'"), std::string::npos) << policy;
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
    EXPECT_EQ((*result)->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ((*result)->get_header_value("Referrer-Policy"), "no-referrer");
  }
  // A stored entry page could go on naming assets that a newer build no longer has, so it is
  // fetched each time, while the assets themselves may be kept.
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(asset->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
  EXPECT_EQ(ipc->get_header_value("Cache-Control"), "no-store");
}

// The launch secret is traded once for the session secret, which then is the only way in; a
// cookie, which the browser would also hand to every other local server, opens nothing.
TEST_F(HttpServerTest, LaunchSecretIsTradedOnceForTheSessionSecret) {
  auto c = client();
  auto none = c.Get("/ipc/session");
  ASSERT_TRUE(none);
  EXPECT_EQ(body_of(none), (json{{"active", false}}));

  // A wrong value must not use up the trade: the right secret still works in the next step.
  auto wrong = c.Post("/ipc/session", {{"X-Ploverly-Token", "nope"}}, "", "text/plain");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 403);

  auto traded = c.Post("/ipc/session", good_headers(), "", "text/plain");
  ASSERT_TRUE(traded);
  // Stops the test here on failure, since everything below needs the session secret from this
  // answer.
  ASSERT_EQ(traded->status, 200);
  EXPECT_FALSE(traded->has_header("Set-Cookie"));
  json answer = body_of(traded);
  EXPECT_EQ(answer["active"], true);
  const std::string session = answer["session"];
  EXPECT_EQ(session.size(), 64u);
  EXPECT_NE(session, kToken);

  // The same headers as in the successful trade, so the refusal can only come from the secret
  // having been used.
  auto again = c.Post("/ipc/session", good_headers(), "", "text/plain");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 403) << "the launch secret is spent";
  auto active = c.Get("/ipc/session", {{"X-Ploverly-Token", session}});
  ASSERT_TRUE(active);
  EXPECT_EQ(body_of(active), (json{{"active", true}}));

  struct Case {
    const char* name;
    httplib::Headers headers;
    int status;
  };
  // The right session secret does not excuse a foreign Origin, and the same value sent as a cookie
  // does not count as the token header.
  const Case cases[] = {
      {"session and origin", {{"X-Ploverly-Token", session}, {"Origin", origin()}}, 200},
      {"session alone", {{"X-Ploverly-Token", session}}, 200},
      {"session from elsewhere",
       {{"X-Ploverly-Token", session}, {"Origin", "http://127.0.0.1:1"}},
       403},
      {"spent launch secret", good_headers(), 403},
      {"session as a cookie",
       {{"Cookie", "ploverly-session-" + std::to_string(port) + "=" + session},
        {"Origin", origin()}},
       403},
      {"other value", {{"X-Ploverly-Token", std::string(64, 'a')}, {"Origin", origin()}}, 403},
  };
  for (const Case& item : cases) {
    auto result = call(R"({"cmd":"ping"})", item.headers);
    ASSERT_TRUE(result) << item.name;
    EXPECT_EQ(result->status, item.status) << item.name;
  }
  // Only the two cases that expect 200 reach the command; the requests to /ipc/session do not run
  // it.
  EXPECT_EQ(calls, 2);
}

TEST_F(HttpServerTest, RefusesBodiesWithTooManyValuesBeforeParsing) {
  // The body itself is within the size limit. At three bytes per object it holds roughly 349,000
  // of them, so the 413 comes from the number of values.
  auto refused = call(empty_objects(host::kMaxRequestBody), good_headers());
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 413);
  EXPECT_EQ(body_of(refused)["error"],
            "request body too large: more than 50000 values in one call");
  // Brackets inside text are not values.
  std::string text(host::kMaxRequestBody - 100, ' ');
  // Writes "{}," over the blanks three at a time, so the length does not change, and stops before
  // a group that would not fit. The 100 bytes left free make room for the call around the text.
  for (std::size_t at = 0; at + 3 <= text.size(); at += 3) text.replace(at, 3, "{},");
  auto fine = call(R"({"cmd":"ping","args":{"x":")" + text + R"("}})", good_headers());
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->status, 200);
  EXPECT_EQ(calls, 1);
}

// A request whose length two readers could read differently is refused, whatever its path.
TEST_F(HttpServerTest, RefusesConflictingContentLengths) {
  const std::string host_line = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const std::string body = R"({"cmd":"ping"})";
  for (const std::string target : {"POST /ipc", "GET /"}) {
    RawConnection connection(port);
    ASSERT_TRUE(connection.connected());
    // The body has 14 bytes but the second header says 4. A reader that trusted the 4 would take
    // the remaining 10 bytes for the start of another request.
    connection.send(target + " HTTP/1.1\r\n" + host_line + "X-Ploverly-Token: " + kToken +
                    "\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nContent-Length: 4\r\n\r\n" + body);
    std::string answer = connection.read_all();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << target << ": " << answer;
    EXPECT_EQ(count_of(answer, "HTTP/1.1 "), 1u) << answer;
  }
  EXPECT_EQ(calls, 0);
}

// Headers sent a byte now and then once kept a connection for good.
TEST_F(HttpServerTest, HeadersMustArriveWithinTheDeadline) {
  // The receive timeout is longer than the 10 second loop below, so it is the server that ends the
  // connection and not this socket.
  RawConnection slow(port, 12000);
  ASSERT_TRUE(slow.connected());
  auto started = std::chrono::steady_clock::now();
  bool open = slow.send("GET / HTTP/1.1\r\n");
  // The added bytes extend a header name that is never finished. The loop ends when a send fails
  // because the server has closed, or after 10 seconds if it does not.
  while (open && std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    open = slow.send("X");
  }
  slow.read_all();
  auto held = std::chrono::steady_clock::now() - started;
  // The deadline has to count from the start of the request. If each byte renewed it, sending one
  // every 250 ms would hold the connection until the loop gave up, past the upper bound.
  EXPECT_GE(held, std::chrono::seconds(4));
  EXPECT_LT(held, std::chrono::seconds(9));
}

// 140 clients that never finish their headers once blocked every call for 40 s.
TEST_F(HttpServerTest, ACrowdOfSlowClientsLeavesRoomForThePage) {
  // The vector keeps all 300 connections open until the test ends, so the call below has to
  // succeed while they are still waiting.
  std::vector<std::unique_ptr<RawConnection>> crowd;
  for (int i = 0; i < 300; ++i) {
    crowd.push_back(std::make_unique<RawConnection>(port));
    ASSERT_TRUE(crowd.back()->connected());
    crowd.back()->send("POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  httplib::Client c("127.0.0.1", port);
  c.set_connection_timeout(std::chrono::seconds(1));
  c.set_read_timeout(std::chrono::seconds(1));
  auto started = std::chrono::steady_clock::now();
  // A complete request on a new connection must be accepted and answered within a second, although
  // it arrives after the whole crowd.
  auto result = c.Post("/ipc", good_headers(), R"({"cmd":"ping"})", "application/json");
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

}  // namespace
