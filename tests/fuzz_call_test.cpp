// Randomized inputs for the parts that read what arrives over the loopback port: the call body
// parser, the dispatcher's argument checks, the resource path rules and the server itself. Run
// in the ordinary build and, by scripts/test, under AddressSanitizer and UBSan. The seed is
// fixed so a failure repeats; PLOVERLY_FUZZ_SEED picks another.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/call_body.h"
#include "core/dispatcher.h"
#include "host/http_server.h"
#include "host/resources.h"

namespace {

using nlohmann::json;

constexpr char kToken[] = "feedfacefeedfacefeedfacefeedfacefeedfacefeedfacefeedfacefeedface";

// Each test makes its own generator from the same seed, so its inputs do not depend on which other
// tests ran before it. A seed text that is not a number is read as 0 by strtoul.
std::mt19937 make_random() {
  const char* seed = std::getenv("PLOVERLY_FUZZ_SEED");
  return std::mt19937(seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 20261215u);
}

// Fragments chosen to meet in awkward ways: a lone surrogate escape, a number too large for a
// double, a lead byte without its continuation, a comment opener that JSON does not have, and
// brackets that need not balance.
const std::vector<std::string> kPieces = {
    "{",        "}",        "[",        "]",      ",",     ":",    "\"",    "\\",
    "\\u0000",  "\\ud800",  "1",        "-0.5e9", "1e999", "null", "true",  "\"cmd\"",
    "\"args\"", "\"echo\"", "\"text\"", " ",      "\x00",  "\xff", "\xc3(", "\"\xe2\x82\xac\"",
    "{\"a\":",  "[[[[",     "]]]]",     "/*",     "\n"};

// Takes the generator by reference so that its state moves on; a copy would produce the same body
// on every call.
std::string random_body(std::mt19937& random) {
  std::uniform_int_distribution<int> kind(0, 3);
  std::string text;
  switch (kind(random)) {
    case 0: {  // pieces of JSON in any order
      // The bounds of the distribution are inclusive, hence size() - 1.
      std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
      std::uniform_int_distribution<int> count(0, 80);
      for (int i = count(random); i > 0; --i) text += kPieces[piece(random)];
      break;
    }
    case 1: {  // a valid call, then damaged
      text = R"({"cmd":"echo","args":{"text":"a","count":2,"list":[1,[2,{"x":null}]]}})";
      std::uniform_int_distribution<std::size_t> at(0, text.size() - 1);
      std::uniform_int_distribution<int> byte(0, 255);
      // Overwrites bytes in place, so the length stays the same. Positions may repeat and a byte
      // may be replaced by itself, so now and then the call remains valid.
      for (int i = 0; i < 3; ++i) text[at(random)] = static_cast<char>(byte(random));
      break;
    }
    case 2: {  // deep nesting around the limit
      // Array depths from three below the limit to three above it. The outer object and args
      // enclose the arrays and add two levels of their own, so bodies fall on both sides of the
      // limit.
      std::uniform_int_distribution<std::size_t> depth(ipc::kMaxCallDepth - 3,
                                                       ipc::kMaxCallDepth + 3);
      std::size_t levels = depth(random);
      text = R"({"cmd":"echo","args":{"text":"t","anything":)" + std::string(levels, '[') +
             std::string(levels, ']') + "}}";
      break;
    }
    default: {  // random bytes
      // Drawn as int and then cast, because the standard does not allow char types for this
      // distribution.
      std::uniform_int_distribution<int> byte(0, 255);
      std::uniform_int_distribution<int> count(0, 200);
      for (int i = count(random); i > 0; --i) text += static_cast<char>(byte(random));
    }
  }
  return text;
}

// One call with a required text and three optional arguments of different kinds, so random
// arguments can fail on a missing name or a wrong kind as well as succeed. The handler returns its
// arguments as text.
ipc::Dispatcher echo_dispatcher() {
  ipc::Dispatcher dispatcher;
  dispatcher.add("echo",
                 {{"text", ipc::ArgKind::kString},
                  {"count", ipc::ArgKind::kNumber, false},
                  {"list", ipc::ArgKind::kArray, false},
                  {"anything", ipc::ArgKind::kAny, false}},
                 [](const json& args) { return nlohmann::ordered_json(args.dump()); });
  return dispatcher;
}

TEST(Fuzz, CallBodiesParseOrFailWithAText) {
  std::mt19937 random = make_random();
  ipc::Dispatcher dispatcher = echo_dispatcher();
  for (int i = 0; i < 20000; ++i) {
    const std::string body = random_body(random);
    auto parsed = ipc::parse_call(body);
    // The parser returns either an error text or a call. A rejected body must carry the common
    // prefix; only an accepted one goes on to the dispatcher.
    if (auto* error = std::get_if<std::string>(&parsed)) {
      EXPECT_TRUE(error->starts_with("malformed request: ")) << *error;
      continue;
    }
    const ipc::Call& call = std::get<ipc::Call>(parsed);
    // Whatever the parser accepts must lie within the depth limit, so no over-deep body gets
    // through.
    EXPECT_TRUE(ipc::nesting_within(body, ipc::kMaxCallDepth));
    ipc::Reply reply = dispatcher.dispatch_ordered(call.cmd, call.args);
    // A call may well fail here, but never without saying why.
    EXPECT_TRUE(reply.ok || !reply.error.empty());
  }
}

TEST(Fuzz, ResourcePathsResolveInsideTheTableOrNowhere) {
  std::mt19937 random = make_random();
  const std::string page = resources::compress("<!doctype html>");
  // Both entries share the same content, since the test looks only at which entry is found.
  const std::vector<resources::Resource> table = {
      {"index.html", "text/html; charset=utf-8", page},
      {"assets/app.js", "text/javascript; charset=utf-8", page}};
  // Separators, dots and percent escapes, whole and cut short, which combine into paths such as
  // "/%2e%2e%2fassets".
  const std::vector<std::string> parts = {"/",  "..",  ".",    "%2e",    "%2E%2e", "%2f",   "%",
                                          "%0", "%00", "\x00", "assets", "app.js", "index", ".html",
                                          "?",  "#",   "\xff", "//",     "%%",     "+"};
  std::uniform_int_distribution<std::size_t> part(0, parts.size() - 1);
  std::uniform_int_distribution<int> count(0, 12);
  for (int i = 0; i < 20000; ++i) {
    std::string path;
    for (int n = count(random); n > 0; --n) path += parts[part(random)];
    const resources::Resource* found = resources::lookup(table, path);
    std::string decoded = resources::percent_decode(path);
    // Table names have no leading slash, so one is removed before the prefix is compared.
    if (decoded.starts_with('/')) decoded.erase(0, 1);
    // Only a missing hashed asset may find nothing; everything else falls back to a page.
    if (found == nullptr) {
      EXPECT_TRUE(decoded.starts_with("assets/")) << path;
    } else {
      // The result must point into the table itself, so no path can lead to anything else.
      EXPECT_TRUE(found >= table.data() && found < table.data() + table.size()) << path;
    }
    // An escape turns three characters into one, as %2e becomes a dot, and the rest stay as they
    // are, so decoding can never make a path longer.
    EXPECT_LE(resources::percent_decode(path).size(), path.size());
  }
}

// Whatever arrives on a connection, the server answers or hangs up, and keeps serving.
TEST(Fuzz, TheServerSurvivesRandomRequests) {
  std::mt19937 random = make_random();
  ipc::Dispatcher dispatcher = echo_dispatcher();
  const std::string page = resources::compress("<!doctype html><p>hello</p>");
  const std::vector<resources::Resource> table = {{"index.html", "text/html; charset=utf-8", page}};
  // Declared after the dispatcher and the table, so it is destroyed before them.
  host::LoopbackServer server(dispatcher, table, kToken);
  // Port 0 lets the system choose a free one, so parallel runs do not collide; the chosen port is
  // needed for the Host header and the connections.
  const int port = server.bind(0, false);
  // listen blocks until the server is stopped, so it needs a thread of its own.
  std::thread serving([&] { server.listen(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));

  const std::string host = "127.0.0.1:" + std::to_string(port);
  const std::vector<std::string> methods = {"GET", "POST", "HEAD", "OPTIONS", "PUT", "G\x01T", ""};
  const std::vector<std::string> paths = {"/",
                                          "/ipc",
                                          "/ipc/session",
                                          "/%2e%2e/etc/passwd",
                                          "/index.html?x=%",
                                          "*",
                                          "/" + std::string(3000, 'a')};
  // Up to five are drawn with repetition, so a request can carry contradictory lengths, two hosts
  // or a chunked body that is not chunked. The Host and token entries are the correct ones, which
  // lets some requests get past those checks.
  const std::vector<std::string> headers = {
      "Host: " + host,
      "Host: evil.example",
      "X-Ploverly-Token: " + std::string(kToken),
      "Range: bytes=0-999999",
      "Range: bytes=999999999-",
      "Transfer-Encoding: chunked",
      "Content-Length: 5",
      "Content-Length: -1",
      "Content-Length: 99999999999999999999",
      "Origin: null",
      "Cookie: ploverly-session-" + std::to_string(port) + "=x",
      "Accept-Encoding: br",
      "Expect: 100-continue",
      "X-Long: " + std::string(70000, 'h')};
  auto pick = [&](const std::vector<std::string>& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
  };
  std::uniform_int_distribution<int> header_count(0, 5);
  for (int i = 0; i < 300; ++i) {
    std::string request = pick(methods) + " " + pick(paths) + " HTTP/1.1\r\n";
    for (int n = header_count(random); n > 0; --n) request += pick(headers) + "\r\n";
    request += "\r\n" + random_body(random);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // 300000 microseconds, so 0.3 seconds. A request that announces more than it sends leaves the
    // server waiting, and without this limit the read below would wait along with it.
    timeval timeout{0, 300000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    // Also the check that the server still accepts connections after the previous request.
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The server may hang up before it has read everything, for instance on the 70000-character
    // header. MSG_NOSIGNAL turns the SIGPIPE that would end the test process into an error, and a
    // short or failed send is acceptable here.
    [[maybe_unused]] ssize_t sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    // Discards the answer and ends when the server closes, the connection breaks or the timeout
    // expires.
    while (recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    close(fd);
  }

  // Still serving calls after all that.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string body = R"({"cmd":"echo","args":{"text":"ok"}})";
  // A correct call with the right host, token and length. Connection: close matters, because this
  // socket has no timeout and the loop below reads until the server closes.
  const std::string call =
      "POST /ipc HTTP/1.1\r\nHost: " + host + "\r\nX-Ploverly-Token: " + kToken +
      "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  send(fd, call.data(), call.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  ssize_t got;
  while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0)
    answer.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  // A random POST /ipc/session may have spent the launch secret; then the refusal is the answer.
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200") ||
              answer.find("missing or wrong X-Ploverly-Token") != std::string::npos)
      << answer;

  // Must come before the join, since the thread ends only when listen returns.
  server.stop();
  serving.join();
}

}  // namespace
