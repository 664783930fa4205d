// The export command writes only plain .csv names into its one folder and never replaces a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/dispatcher.h"
#include "host/export_files.h"
#include "tests/test_support.h"

namespace {

// Sends the export command through the dispatcher as a caller would, then checks the disk. Each
// saving test registers the handlers on a fresh dispatcher with a folder inside its own temporary
// directory, and compares the replied path with the bytes that read finds there. The name rule is
// also checked alone, without any disk.
std::string read(const std::filesystem::path& path) {
  // Binary mode keeps CRLF line ends as stored on every platform, so contents compare byte for
  // byte.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ExportFiles, FileNames) {
  const std::pair<const char*, bool> cases[] = {
      {"expenses-2026-03-01.csv", true},
      {"Expenses May.csv", true},
      {".csv", false},
      {".hidden.csv", false},
      {"../evil.csv", false},
      {"a/b.csv", false},
      {"notes.txt", false},
      {"x.csv\n", false},
      {"", false},
      {"report.CSV", false},
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(host::is_export_file_name(name), ok) << name;
  // A well-formed name is still refused when too long: 117 letters plus .csv make 121 characters.
  EXPECT_FALSE(host::is_export_file_name(std::string(117, 'a') + ".csv"));
}

TEST(ExportFiles, WritesIntoTheFolderWithoutReplacing) {
  testing_support::TempDir dir;
  const std::filesystem::path folder = host::export_folder("", dir.path());
  EXPECT_EQ(folder, dir.path() / "exports");
  ipc::Dispatcher dispatcher;
  host::register_export_files(dispatcher, folder);

  const std::string text = "\xEF\xBB\xBF\"Date\"\r\n\"2026-01-01\"\r\n";
  ipc::Reply first =
      dispatcher.dispatch("save_export_file", {{"fileName", "expenses.csv"}, {"contents", text}});
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.value, (folder / "expenses.csv").string());
  EXPECT_EQ(read(folder / "expenses.csv"), text);

  // The name is taken now, so a number goes in before the extension and the reply carries the name
  // really used.
  ipc::Reply second =
      dispatcher.dispatch("save_export_file", {{"fileName", "expenses.csv"}, {"contents", "new"}});
  ASSERT_TRUE(second.ok) << second.error;
  EXPECT_EQ(second.value, (folder / "expenses (1).csv").string());
  EXPECT_EQ(read(folder / "expenses.csv"), text);

  ipc::Reply refused =
      dispatcher.dispatch("save_export_file", {{"fileName", "../escape.csv"}, {"contents", "x"}});
  EXPECT_FALSE(refused.ok);
  // From exports, ../ leads to the temporary directory itself, so a stray file would show up here.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "escape.csv"));
}

// A link planted in the folder, dangling or not, once sent the export wherever it pointed.
TEST(ExportFiles, NeverWritesThroughALinkInTheFolder) {
  testing_support::TempDir dir;
  const std::filesystem::path folder = dir.path() / "exports";
  const std::filesystem::path outside = dir.path() / "outside";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "kept.txt") << "kept";
  // The target does not exist, so an existence check that follows links would call this name free.
  std::filesystem::create_symlink(outside / "made.txt", folder / "dangling.csv");
  std::filesystem::create_symlink(outside / "kept.txt", folder / "live.csv");
  ipc::Dispatcher dispatcher;
  host::register_export_files(dispatcher, folder);

  // A link counts as a taken name whether or not its target exists, so both saves move on to the
  // (1) name.
  for (const char* name : {"dangling", "live"}) {
    ipc::Reply saved = dispatcher.dispatch(
        "save_export_file", {{"fileName", std::string(name) + ".csv"}, {"contents", "new"}});
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(saved.value, (folder / (std::string(name) + " (1).csv")).string());
    EXPECT_EQ(read(saved.value.get<std::string>()), "new");
  }
  EXPECT_FALSE(std::filesystem::exists(outside / "made.txt"));
  EXPECT_EQ(read(outside / "kept.txt"), "kept");
}

}  // namespace
