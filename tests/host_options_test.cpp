/*
 * Checks command-line parsing and the choice of the default data folder. The parsing tests hand
 * parse_options plain argument lists, without a program name, and then read the returned Options
 * or expect host::UsageError. The folder test puts a map behind a lookup callback in place of the
 * process environment, so its cases with HOME set give the same result on any machine.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using host::Options;
using host::parse_options;

TEST(Options, AcceptsEveryOptionInBothForms) {
  Options options = parse_options(
      {"--serve", "--port", "8080", "--no-open", "--data-dir", "/tmp/farm", "--allow-page-sql"});
  EXPECT_TRUE(options.serve);
  EXPECT_TRUE(options.allow_page_sql);
  EXPECT_EQ(options.port, 8080);
  EXPECT_TRUE(options.no_open);
  EXPECT_EQ(options.data_dir, std::filesystem::path("/tmp/farm"));

  // Port 0 is a value of its own and differs from no port at all, which leaves the optional empty.
  options = parse_options({"--port=0", "--data-dir=relative/dir"});
  EXPECT_EQ(options.port, 0);
  // A relative folder comes back resolved against the current directory: run from /tmp, it becomes
  // /tmp/relative/dir.
  EXPECT_EQ(options.data_dir, std::filesystem::current_path() / "relative/dir");
  EXPECT_FALSE(options.serve);

  EXPECT_TRUE(parse_options({"--help"}).help);
  EXPECT_TRUE(parse_options({"--version"}).version);
  Options none = parse_options({});
  EXPECT_FALSE(none.allow_page_sql);
  EXPECT_FALSE(none.port.has_value());
  EXPECT_FALSE(none.data_dir.has_value());
}

TEST(Options, RejectsWhatItCannotFollow) {
  const std::vector<std::vector<std::string_view>> cases = {
      {"--bogus"},
      {"serve"},
      {"--port"},
      {"--port", "abc"},
      {"--port", "-1"},
      {"--port", "65536"},
      {"--port", "80x"},
      {"--port", ""},
      {"--data-dir"},
      {"--data-dir", ""},
      {"--serve=yes"},
      {"--port", " 80"},
      {"--allow-page-sql=1"},
  };
  for (const auto& args : cases) {
    // The failure message reads args[0], so a case needs at least one argument; an empty list is
    // valid input anyway.
    EXPECT_THROW(parse_options(args), host::UsageError)
        << args[0] << (args.size() > 1 ? args[1] : "");
  }
}

TEST(DataDir, FollowsTheXdgRules) {
  auto lookup = [](std::map<std::string, std::string> env) {
    // The callback owns the map, so the c_str() pointers it hands out stay valid while
    // default_data_dir runs.
    return host::default_data_dir([env = std::move(env)](const char* name) -> const char* {
      auto found = env.find(name);
      return found == env.end() ? nullptr : found->second.c_str();
    });
  };
  EXPECT_EQ(lookup({{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/ama"}}),
            std::filesystem::path("/xdg/org.ploverly.farm"));
  EXPECT_EQ(lookup({{"HOME", "/home/ama"}}),
            std::filesystem::path("/home/ama/.local/share/org.ploverly.farm"));
  // A relative XDG_DATA_HOME is invalid and ignored.
  EXPECT_EQ(lookup({{"XDG_DATA_HOME", "xdg"}, {"HOME", "/home/ama"}}),
            std::filesystem::path("/home/ama/.local/share/org.ploverly.farm"));
  EXPECT_EQ(lookup({{"XDG_DATA_HOME", ""}, {"HOME", "/home/ama"}}),
            std::filesystem::path("/home/ama/.local/share/org.ploverly.farm"));
  // Without HOME the account's home folder is used.
  EXPECT_EQ(lookup({}).filename(), "org.ploverly.farm");
}

}  // namespace
