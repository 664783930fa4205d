// The real ploverly binary, started as a user would start it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/test_support.h"

// The tests run the built program as a child process and watch it only from outside: exit status,
// output, HTTP replies and files on disk. Process owns the child and the read ends of its two
// pipes, and collects what it prints. A serving child first prints a launch line, from which
// parse_launch_line() takes the port and token that later requests need. Such a test ends by
// sending SIGTERM and calling wait_for_exit(), after which the rest of stdout and stderr can be
// checked.
extern char** environ;

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A full path is needed because posix_spawn, unlike posix_spawnp, does not search PATH.
const std::string kBinary = std::string(PLOVERLY_BINARY_DIR) + "/host/ploverly";

// A child process with its stdout and stderr on pipes.
class Process {
 public:
  // `env` overrides the inherited environment; an empty value removes the variable.
  Process(std::vector<std::string> args, const std::map<std::string, std::string>& env = {}) {
    // By convention the first argument is the program itself, so callers pass only the options.
    args.insert(args.begin(), kBinary);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
      std::string text = *entry;
      // Inherited variables named in `env` are dropped here and added below with their new value.
      // Without this the child could get the same name twice.
      if (!env.count(text.substr(0, text.find('=')))) environment.push_back(text);
    }
    for (const auto& [name, value] : env) {
      // An empty value was dropped above and is not added back, so the child sees the variable as
      // unset, not as empty.
      if (!value.empty()) environment.push_back(name + "=" + value);
    }
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child, in the order they were added. The write ends become its
    // stdout and stderr, and then it closes the read ends, which belong to the parent.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    // The arrays hold pointers into the strings of `args` and `environment`, so neither vector may
    // change until posix_spawn has returned. Both arrays must end with a null pointer.
    std::vector<char*> argv, envp;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // posix_spawn returns the error number itself and does not report through errno.
    int status = posix_spawn(&pid_, kBinary.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copies of the write ends. While it held them, the pipes would never
    // reach end of file, and wait_for_exit() would sit out its whole timeout.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (status != 0) throw std::runtime_error("cannot start " + kBinary);
  }
  ~Process() {
    // wait_for_exit() sets pid_ to -1, so a child already collected is not signalled again. The
    // test matters, because kill(-1, ...) addresses every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      wait_for_exit();
    }
    close(out_);
    close(err_);
  }

  // The next stdout line, or nullopt when none came in time.
  std::optional<std::string> read_line(
      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    // The deadline is fixed once, so output that trickles in without a newline cannot stretch the
    // wait.
    auto deadline = Clock::now() + timeout;
    for (;;) {
      // One read may bring several lines. The first is handed out and erased, so out() later holds
      // only what read_line() has not returned.
      if (auto newline = stdout_.find('\n'); newline != std::string::npos) {
        std::string line = stdout_.substr(0, newline);
        stdout_.erase(0, newline + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // read_some() also returns false at end of file, so a child that exits early ends the wait
      // at once. An unfinished line stays in the buffer.
      if (left.count() <= 0 || !read_some(out_, stdout_, static_cast<int>(left.count()))) {
        return std::nullopt;
      }
    }
  }

  // Call this only before wait_for_exit(), while pid_ still names the child.
  void signal(int number) { kill(pid_, number); }

  // Exit status, reading the rest of both streams.
  int wait_for_exit() {
    // Reads until the child closes the stream or stays silent for ten seconds. waitpid() below has
    // no time limit of its own.
    while (read_some(out_, stdout_, 10000)) {
    }
    while (read_some(err_, stderr_, 10000)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child killed by a signal gives 128 plus the signal number, as shells do: SIGKILL, 9, gives
    // 137. A test that expects 0 therefore also fails on a crash.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  const std::string& out() const { return stdout_; }
  const std::string& err() const { return stderr_; }

 private:
  static bool read_some(int fd, std::string& into, int timeout_ms) {
    pollfd poll_fd{fd, POLLIN, 0};
    // A timeout gives 0 and an error -1; both count as nothing read.
    if (poll(&poll_fd, 1, timeout_ms) <= 0) return false;
    char buffer[4096];
    ssize_t count = read(fd, buffer, sizeof buffer);
    // Zero means the other end is closed. Callers cannot tell this from a timeout, and both stop
    // on it.
    if (count <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(count));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string stdout_;
  std::string stderr_;
};

struct LaunchLine {
  int port = 0;
  std::string token;
};

std::optional<LaunchLine> parse_launch_line(const std::string& line) {
  // The whole line has to match, so extra text around the address is refused. The token must be
  // exactly 64 lower-case hex digits.
  static const std::regex kLine(R"(^http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{64})$)");
  std::smatch match;
  if (!std::regex_match(line, match, kLine)) return std::nullopt;
  return LaunchLine{std::stoi(match[1]), match[2]};
}

class BinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kBinary))
        << kBinary << " is missing: build the ploverly target";
  }
  // Browser mode never needs a display, and the tests never open a browser.
  const std::map<std::string, std::string> kNoDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
};

TEST_F(BinaryTest, VersionHelpAndUsageErrors) {
  Process version({"--version"});
  EXPECT_EQ(version.wait_for_exit(), 0);
  EXPECT_EQ(version.out(), "Ploverly Farm Management 0.1.0\n");

  Process help({"--help"});
  EXPECT_EQ(help.wait_for_exit(), 0);
  for (const char* option :
       {"--serve", "--port", "--no-open", "--data-dir", "--help", "--version"}) {
    EXPECT_NE(help.out().find(option), std::string::npos) << option;
  }

  // An unknown option, a port that is not a number, an option without its value and a stray word:
  // all must exit with 2, print the usage on stderr and leave stdout empty.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--nope"}, {"--port", "http"}, {"--data-dir"}, {"extra"}}) {
    Process bad(args);
    EXPECT_EQ(bad.wait_for_exit(), 2) << args[0];
    EXPECT_TRUE(bad.out().empty()) << args[0];
    EXPECT_NE(bad.err().find("Usage:"), std::string::npos) << args[0];
  }
}

TEST_F(BinaryTest, ServesTheInterfaceAndTheCallChannel) {
  testing_support::TempDir dir;
  // The space in the folder name checks that the path survives as one argument.
  auto data = dir.path() / "farm data";
  // Port 0 lets the system choose a free port, so the real one is known only from the launch line.
  Process host({"--serve", "--no-open", "--port", "0", "--data-dir", data.string()}, kNoDisplay);
  std::optional<std::string> first = host.read_line();
  ASSERT_TRUE(first) << "no launch line";
  std::optional<LaunchLine> launch = parse_launch_line(*first);
  ASSERT_TRUE(launch) << *first;

  httplib::Client client("127.0.0.1", launch->port);
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(page->body.find("<title>Ploverly Farm Management</title>"), std::string::npos);
  auto route = client.Get("/farms/some-id/settings");
  ASSERT_TRUE(route);
  // A page route inside the interface gets the same HTML as "/", so reloading such an address
  // still works.
  EXPECT_EQ(route->body, page->body);

  auto call = [&](const json& body, const std::string& token) {
    return client.Post("/ipc", {{"X-Ploverly-Token", token}}, body.dump(), "application/json");
  };
  // This token has the right length and alphabet, so only its value can be the reason for the 403.
  auto refused = call({{"cmd", "get_database_path"}}, std::string(64, 'a'));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);

  auto path = call({{"cmd", "get_database_path"}}, launch->token);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->status, 200);
  EXPECT_EQ(json::parse(path->body)["result"], (data / "acrewise.db").string());
  // Nothing touches the database before the page loads it.
  EXPECT_FALSE(std::filesystem::exists(data / "acrewise.db"));

  // Raw SQL is for --allow-page-sql only; the page's data operations open the database.
  for (const char* name : {"plugin:sql|load", "plugin:sql|select", "plugin:sql|execute"}) {
    auto raw =
        call({{"cmd", name}, {"args", {{"db", "sqlite:acrewise.db"}, {"query", "SELECT 1"}}}},
             launch->token);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->status, 400) << name;
    EXPECT_NE(raw->body.find("--allow-page-sql"), std::string::npos) << raw->body;
  }
  // The refused SQL calls must not have created the database either; the data call that follows is
  // the first to do so.
  EXPECT_FALSE(std::filesystem::exists(data / "acrewise.db"));
  auto loaded =
      call({{"cmd", "plugin:data|getUserByEmail"}, {"args", {{"email", "a@b.c"}}}}, launch->token);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->status, 200) << loaded->body;
  EXPECT_TRUE(std::filesystem::exists(data / "acrewise.db"));

  auto login = call({{"cmd", "login_offline"}, {"args", {{"email", "a@b.c"}, {"password", "x"}}}},
                    launch->token);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->status, 400);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(json::parse(login->body), (json{{"error", "use_local_auth"}}));

  host.signal(SIGTERM);
  EXPECT_EQ(host.wait_for_exit(), 0);
  // read_line() already took the launch line out of the buffer, so anything left is unexpected
  // output.
  EXPECT_TRUE(host.out().empty()) << "only the launch line goes to stdout: " << host.out();
  EXPECT_EQ(host.err().find(launch->token), std::string::npos) << "the secret was logged";
}

TEST_F(BinaryTest, FallsBackToTheBrowserWithoutADisplay) {
  // None named, or one named that nothing answers on.
  const std::map<std::string, std::string> cases[] = {
      kNoDisplay,
      {{"DISPLAY", ":12345"}, {"WAYLAND_DISPLAY", ""}},
      {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "ploverly-no-such-compositor"}},
  };
  for (const auto& env : cases) {
    SCOPED_TRACE(env.at("DISPLAY") + " / " + env.at("WAYLAND_DISPLAY"));
    testing_support::TempDir dir;
    // `--serve` is left out on purpose: the program has to find out by itself that it cannot open
    // a window.
    Process host({"--no-open", "--port", "0", "--data-dir", dir.path().string()}, env);
    std::optional<std::string> first = host.read_line();
    ASSERT_TRUE(first) << "no launch line";
    EXPECT_TRUE(parse_launch_line(*first)) << *first;
    host.signal(SIGTERM);
    EXPECT_EQ(host.wait_for_exit(), 0);
    EXPECT_NE(host.err().find("showing the interface in the browser instead"), std::string::npos)
        << host.err();
  }
}

TEST_F(BinaryTest, MovesOffTheDefaultPortOnlyWhenNoPortWasAsked) {
  // Hold the default port (if another program already holds it, it is just as taken).
  int holder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(47821);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(holder, 1);

  testing_support::TempDir dir;
  // No `--port` here, so the program may move to another port, and it must say so on stderr.
  Process moved({"--serve", "--no-open", "--data-dir", dir.path().string()}, kNoDisplay);
  std::optional<std::string> first = moved.read_line();
  ASSERT_TRUE(first);
  std::optional<LaunchLine> launch = parse_launch_line(*first);
  ASSERT_TRUE(launch) << *first;
  EXPECT_NE(launch->port, 47821);
  moved.signal(SIGTERM);
  EXPECT_EQ(moved.wait_for_exit(), 0);
  EXPECT_NE(moved.err().find("port 47821 is in use"), std::string::npos) << moved.err();

  // The same port, now asked for by name: the program must give up with status 1 and print no
  // launch line.
  Process exact({"--serve", "--no-open", "--port", "47821", "--data-dir", dir.path().string()},
                kNoDisplay);
  EXPECT_EQ(exact.wait_for_exit(), 1);
  EXPECT_TRUE(exact.out().empty());
  EXPECT_NE(
      exact.err().find("error while running the application: cannot listen on 127.0.0.1:47821"),
      std::string::npos)
      << exact.err();
  // The socket stays open through both runs, since closing it earlier would free the port for the
  // second.
  close(holder);
}

// Returns the permission bits, including the set-id and sticky bits, or 0 when the path cannot be
// read. A missing file thus fails the comparison with 0600 or 0700.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// The opener once got the launch URL on its command line, which every local account can read;
// and the data folder and database were readable by them too.
TEST_F(BinaryTest, KeepsTheSecretOffCommandLinesAndFilesOwnerOnly) {
  testing_support::TempDir dir;
  auto bin = dir.path() / "bin";
  auto runtime = dir.path() / "runtime";
  auto opened = dir.path() / "opened.txt";
  auto data = dir.path() / "data";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(runtime);
  // An earlier version left the data folder open to others, and a killed run its launch page.
  std::filesystem::create_directories(data);
  std::filesystem::permissions(data, std::filesystem::perms(0755));
  std::filesystem::create_directories(runtime / "ploverly");
  std::ofstream(runtime / "ploverly" / "launch-1.html") << "#token=old";
  {
    std::ofstream opener(bin / "xdg-open");
    opener << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << opened.string() << ".part\"\nmv \""
           << opened.string() << ".part\" \"" << opened.string() << "\"\n";
  }
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  std::map<std::string, std::string> env = kNoDisplay;
  // The test's folder comes first, so its xdg-open is found before any installed one. The rest of
  // PATH stays because the script needs mv.
  env["PATH"] = bin.string() + ":" + std::getenv("PATH");
  env["XDG_RUNTIME_DIR"] = runtime.string();

  // `--no-open` is missing on purpose, as this test needs the program to start the opener.
  Process host({"--serve", "--port", "0", "--data-dir", data.string()}, env);
  std::optional<std::string> first = host.read_line();
  ASSERT_TRUE(first) << "no launch line";
  std::optional<LaunchLine> launch = parse_launch_line(*first);
  ASSERT_TRUE(launch) << *first;
  // Waits at most 500 × 10 ms = 5 s for the opener, which runs separately from the launch line.
  for (int i = 0; i < 500 && !std::filesystem::exists(opened); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string argument = testing_support::read_file(opened);
  while (!argument.empty() && argument.back() == '\n') argument.pop_back();
  EXPECT_EQ(argument.find(launch->token), std::string::npos) << argument;
  // The opener is expected to get a single argument, the path of a local page, so the whole text
  // is taken as one path.
  std::filesystem::path page(argument);
  EXPECT_EQ(page.parent_path(), runtime / "ploverly");
  EXPECT_EQ(mode_of(page), 0600u);
  EXPECT_EQ(mode_of(page.parent_path()), 0700u);
  EXPECT_EQ(mode_of(data), 0700u) << "tightened at start";
  // The page left by the killed run must be gone, not just replaced by a new one under another
  // name.
  EXPECT_FALSE(std::filesystem::exists(runtime / "ploverly" / "launch-1.html"));
  // The page holds the complete launch address, so the browser still gets the token, but from a
  // file only its owner can read.
  EXPECT_NE(testing_support::read_file(page).find(*first), std::string::npos);

  httplib::Client client("127.0.0.1", launch->port);
  auto loaded = client.Post(
      "/ipc", {{"X-Ploverly-Token", launch->token}},
      json{{"cmd", "plugin:data|getUserByEmail"}, {"args", {{"email", "a@b.c"}}}}.dump(),
      "application/json");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->status, 200) << loaded->body;
  EXPECT_EQ(mode_of(data), 0700u);
  // SQLite keeps the -wal and -shm files beside the database while it is open in WAL mode, so they
  // are checked before the program is stopped.
  for (const char* name : {"acrewise.db", "acrewise.db-wal", "acrewise.db-shm"}) {
    EXPECT_EQ(mode_of(data / name), 0600u) << name;
  }

  host.signal(SIGTERM);
  EXPECT_EQ(host.wait_for_exit(), 0);
  EXPECT_FALSE(std::filesystem::exists(page)) << "the launch page outlived the server";
}

}  // namespace
