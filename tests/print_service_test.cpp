// The PDF save call: the page names only a base name, so nothing it sends can point the file
// elsewhere, and an earlier file is never overwritten.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/dispatcher.h"
#include "host/print_service.h"
#include "tests/test_support.h"

namespace {

using nlohmann::json;

TEST(PrintService, OnlyPlainBaseNamesBecomeFileNames) {
  EXPECT_EQ(host::pdf_file_name("INV-3F2A9C1E"), "INV-3F2A9C1E.pdf");
  EXPECT_EQ(host::pdf_file_name("Invoice 12_b.v2"), "Invoice 12_b.v2.pdf");
  // Each entry breaks one rule: empty, a parent path, either kind of slash, a leading dot, a
  // control character, a non-ASCII letter, 101 characters, and an embedded NUL. The last one
  // passes its length of 3, because built from the bare literal it would stop at the NUL and
  // arrive as a plain "a".
  const std::string refused[] = {"",
                                 "../INV-1",
                                 "a/b",
                                 "a\\b",
                                 ".hidden",
                                 "INV\n1",
                                 "Fact\xc3\xbbre",
                                 std::string(101, 'a'),
                                 std::string("a\0b", 3)};
  for (const std::string& bad : refused) {
    EXPECT_THROW(host::pdf_file_name(bad), std::invalid_argument) << bad;
  }
}

TEST(PrintService, NeverOverwritesAnEarlierFile) {
  testing_support::TempDir dir;
  EXPECT_EQ(host::unused_file_path(dir.path(), "INV-1.pdf"), dir.path() / "INV-1.pdf");
  // The unnamed stream closes at the end of the statement, so the file is on disk before the next
  // lookup.
  std::ofstream(dir.path() / "INV-1.pdf") << "x";
  std::ofstream(dir.path() / "INV-1 (2).pdf") << "x";
  // The plain name counts as the first copy, so numbering starts at (2); with both taken, the next
  // free name is (3).
  EXPECT_EQ(host::unused_file_path(dir.path(), "INV-1.pdf"), dir.path() / "INV-1 (3).pdf");
}

TEST(PrintService, CallChannelChecksTheNameBeforeWriting) {
  ipc::Dispatcher dispatcher;
  std::vector<std::pair<std::string, bool>> asked;
  host::register_print_service(dispatcher, [&](const std::string& name, bool choose) {
    asked.emplace_back(name, choose);
    // An empty optional stands for a folder choice the user cancelled, which must come back as a
    // successful null and not as an error.
    return choose ? std::nullopt : std::optional<std::filesystem::path>("/docs/" + name);
  });
  ipc::Reply saved = dispatcher.dispatch("plugin:print|save_pdf", {{"baseName", "INV-1"}});
  ASSERT_TRUE(saved.ok) << saved.error;
  EXPECT_EQ(saved.value, json({{"path", "/docs/INV-1.pdf"}}));
  ipc::Reply cancelled =
      dispatcher.dispatch("plugin:print|save_pdf", {{"baseName", "INV-1"}, {"chooseFolder", true}});
  ASSERT_TRUE(cancelled.ok) << cancelled.error;
  EXPECT_TRUE(cancelled.value.is_null());

  ipc::Reply refused =
      dispatcher.dispatch("plugin:print|save_pdf", {{"baseName", "../../.bashrc"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "invalid file name for the PDF");
  // Still two calls: the refused name never reached the callback that would write.
  EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
