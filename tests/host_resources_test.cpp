/*
 * Checks how a request path is matched to an embedded resource, and also percent decoding, media
 * types and Brotli packing. Lookup tests share one table of compressed files and count debug log
 * lines to learn how many fallbacks a request went through. Outside assets the order is the exact
 * name, the name with ".html", its "index.html" and last the entry page. The log sink and level
 * are shared state, which LogCapture takes over for the length of a scope.
 */
#include "host/resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"

namespace {

using resources::Resource;

// Compressed once; the views in the table point into these strings.
struct Fixture {
  std::vector<std::string> blobs;
  std::vector<Resource> table;

  explicit Fixture(const std::vector<std::pair<std::string_view, std::string>>& files) {
    blobs.reserve(files.size());
    for (const auto& [path, bytes] : files) blobs.push_back(resources::compress(bytes));
    // A second loop, so blobs has reached its final size before views of it are taken. Changing
    // blobs later would leave views in the table dangling.
    for (std::size_t index = 0; index < files.size(); ++index) {
      table.push_back(
          {files[index].first, resources::media_type_for(files[index].first), blobs[index]});
    }
  }
};

// The installed sink holds a pointer to this object, so a capture has to stay where it was built
// until its destructor has put the earlier sink back. The destructor sets the level to kInfo,
// whatever it was before.
class LogCapture {
 public:
  LogCapture() {
    logging::set_min_level(logging::Level::kDebug);
    previous_ = logging::set_sink([this](logging::Level level, std::string_view line) {
      if (level == logging::Level::kDebug) lines.emplace_back(line);
    });
  }
  ~LogCapture() {
    logging::set_sink(std::move(previous_));
    logging::set_min_level(logging::Level::kInfo);
  }
  std::vector<std::string> lines;

 private:
  logging::Sink previous_;
};

const Fixture& site() {
  static const Fixture fixture({
      {"index.html", "<!doctype html><div id=\"root\"></div>"},
      {"assets/app-1a2b.js", "console.log('app')"},
      {"about.html", "about"},
      {"docs/index.html", "docs"},
      {"a b.txt", "spaced"},
      {"100%.txt", "percent"},
  });
  return fixture;
}

TEST(ResourceLookup, FollowsTheFallbackOrder) {
  struct Case {
    std::string_view request;
    std::string_view found;
    std::size_t fallbacks;  // debug lines logged on the way
  };
  // One debug line is logged per fallback. "/docs" misses, then tries docs.html and
  // docs/index.html, which makes 2; "/farms/42/settings" goes on to the entry page, which makes 3.
  // In "/docs%2F" the slash appears only after decoding, too late to be trimmed, so the docs page
  // is not found.
  const Case cases[] = {
      {"/", "index.html", 0},
      {"", "index.html", 0},
      {"//", "index.html", 3},  // one "/" stays, and "" is not in the table
      {"/index.html", "index.html", 0},
      {"/assets/app-1a2b.js", "assets/app-1a2b.js", 0},
      {"/assets/app-1a2b.js/", "assets/app-1a2b.js", 0},
      {"/about", "about.html", 1},
      {"/about/", "about.html", 1},
      {"/docs", "docs/index.html", 2},
      {"/docs/", "docs/index.html", 2},
      {"/farms/42/settings", "index.html", 3},
      {"/%61bout", "about.html", 1},
      {"/a%20b.txt", "a b.txt", 0},
      {"/100%25.txt", "100%.txt", 0},
      {"/100%.txt", "100%.txt", 0},   // a bad escape stays literal
      {"/docs%2F", "index.html", 3},  // only a literal trailing "/" is removed
      {"about", "about.html", 1},
  };
  for (const Case& c : cases) {
    // A new capture for each case starts the count at zero.
    LogCapture log;
    const Resource* resource = resources::lookup(site().table, c.request);
    ASSERT_NE(resource, nullptr) << c.request;
    EXPECT_EQ(resource->path, c.found) << c.request;
    EXPECT_EQ(log.lines.size(), c.fallbacks) << c.request;
  }
}

// A chunk the page asks for that is not embedded must fail its import, not run the entry page.
TEST(ResourceLookup, FindsNoFallbackUnderAssets) {
  for (std::string_view request : {"/assets/missing.js", "/assets/app-1a2b",
                                   "/assets/app-1a2b.js.map", "/%61ssets/missing.css"}) {
    EXPECT_EQ(resources::lookup(site().table, request), nullptr) << request;
  }
  // Just paths inside the top-level assets folder lose the fallback: the bare name and a nested
  // folder called assets still get the entry page.
  EXPECT_EQ(resources::lookup(site().table, "/assets")->path, "index.html");
  EXPECT_EQ(resources::lookup(site().table, "/farms/assets/x.js")->path, "index.html");
}

TEST(ResourceLookup, FailsOnlyWhenTheEntryPageIsMissing) {
  // Without index.html, "/" and "/farms" run out of candidates, while "/about" and "/docs" are
  // settled by earlier fallbacks.
  Fixture no_entry({{"about.html", "about"}, {"docs/index.html", "docs"}});
  EXPECT_EQ(resources::lookup(no_entry.table, "/"), nullptr);
  EXPECT_EQ(resources::lookup(no_entry.table, "/farms"), nullptr);
  ASSERT_NE(resources::lookup(no_entry.table, "/about"), nullptr);
  EXPECT_EQ(resources::lookup(no_entry.table, "/docs")->path, "docs/index.html");
  EXPECT_EQ(resources::lookup({}, "/"), nullptr);
}

TEST(ResourceLookup, LogsEachFallbackAtDebugLevel) {
  LogCapture log;
  resources::lookup(site().table, "/farms");
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_NE(log.lines[0].find("farms.html"), std::string::npos);
  EXPECT_NE(log.lines[1].find("farms/index.html"), std::string::npos);
  EXPECT_NE(log.lines[2].find("index.html"), std::string::npos);
}

TEST(PercentDecode, DecodesValidEscapesOnly) {
  EXPECT_EQ(resources::percent_decode("%41%62%2f%2F"), "Ab//");
  // Escapes are decoded byte by byte; these three bytes form one UTF-8 character, U+20B5.
  EXPECT_EQ(resources::percent_decode("%e2%82%b5"), "\xe2\x82\xb5");
  EXPECT_EQ(resources::percent_decode("a+b"), "a+b");
  EXPECT_EQ(resources::percent_decode("%zz%4%"), "%zz%4%");
  // "%00" becomes a real zero byte, so the length is compared, not a C string.
  EXPECT_EQ(resources::percent_decode("%00").size(), 1u);
}

TEST(MediaTypes, FollowTheExtension) {
  // Case is ignored in the extension, and a dot in a folder name does not count as one.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"assets/app.js", "text/javascript; charset=utf-8"},
      {"assets/app.CSS", "text/css; charset=utf-8"},
      {"logo.svg", "image/svg+xml"},
      {"font.woff2", "font/woff2"},
      {"manifest.json", "application/json"},
      {"favicon.ico", "image/x-icon"},
      {"README", "application/octet-stream"},
      {"dir.js/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(resources::media_type_for(path), type) << path;
}

TEST(Brotli, RoundTripsAndRejectsDamagedStreams) {
  std::string binary;
  // 7919 is 239 modulo 256, an odd step, so the low byte runs through all 256 values, zero
  // included. The largest product, 199999 * 7919, still fits a 32-bit int.
  for (int index = 0; index < 200000; ++index) binary.push_back(static_cast<char>(index * 7919));
  for (const std::string& bytes : {std::string(), std::string("hello"), binary}) {
    EXPECT_EQ(resources::decompress(resources::compress(bytes)), bytes);
  }
  std::string packed = resources::compress(binary);
  // A stream cut in half has to throw; returning the part decoded so far would pass off a
  // truncated file as whole.
  EXPECT_THROW(resources::decompress(packed.substr(0, packed.size() / 2)), std::runtime_error);
  EXPECT_THROW(resources::decompress("not brotli at all"), std::runtime_error);
}

}  // namespace
