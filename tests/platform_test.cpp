// Known answers for what each platform supplies its own way (OpenSSL on Linux, CNG and
// our own code on Windows): both builds must give the same bytes, or stored hashes, migration
// checksums and export chunks written on one would not read on the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/text_fold.h"
#include "core/base64.h"
#include "core/digest.h"
#include "core/random.h"
#include "core/scrypt.h"
#include "host/command_line.h"

namespace {

std::string hex(const unsigned char* bytes, std::size_t size) { return core::to_hex(bytes, size); }

TEST(PlatformCrypto, DigestsMatchPublishedVectors) {
  auto sha256_hex = [](std::string_view text) {
    const auto digest = core::sha256(text);
    return hex(digest.data(), digest.size());
  };
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const auto sha384 = core::sha384("abc");
  EXPECT_EQ(hex(sha384.data(), sha384.size()),
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
            "8086072ba1e7cc2358baeca134c825a7");

  // Pieces of any size, including empty ones, give the one-shot answer.
  const std::string text(100000, 'x');
  core::Sha256Stream stream;
  stream.add(text.data(), 1);
  stream.add(text.data(), 0);
  stream.add(text.data() + 1, text.size() - 1);
  const auto streamed = stream.finish();
  const auto whole = core::sha256(text);
  EXPECT_EQ(hex(streamed.data(), streamed.size()), hex(whole.data(), whole.size()));
}

TEST(PlatformCrypto, ScryptMatchesRfc7914AndRefusesExcessiveCost) {
  const std::string salt = "NaCl";
  std::vector<unsigned char> key(64);
  ASSERT_TRUE(core::scrypt("password", reinterpret_cast<const unsigned char*>(salt.data()),
                           salt.size(), {1024, 8, 16}, 64ull << 20, key.data(), key.size()));
  EXPECT_EQ(hex(key.data(), key.size()),
            "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"
            "2eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640");
  // Over the memory ceiling, and a cost that is not a power of two.
  EXPECT_FALSE(
      core::scrypt("password", key.data(), 4, {1u << 20, 8, 1}, 64ull << 20, key.data(), 32));
  EXPECT_FALSE(core::scrypt("password", key.data(), 4, {1000, 8, 1}, 64ull << 20, key.data(), 32));
}

TEST(PlatformCrypto, Base64RoundTripsAndRefusesDamage) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{"", ""},
                                         {"f", "Zg=="},
                                         {"fo", "Zm8="},
                                         {"foo", "Zm9v"},
                                         {std::string("\xff\xfe\x00", 3), "//4A"}}) {
    std::string text(4 * ((c.bytes.size() + 2) / 3), '\0');
    text.resize(core::base64_encode_block(
        text.data(), reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()));
    EXPECT_EQ(text, c.text);
    std::vector<unsigned char> bytes(c.text.size() / 4 * 3);
    const long size = core::base64_decode_block(bytes.data(), c.text.data(), c.text.size());
    const std::size_t padding = std::count(c.text.begin(), c.text.end(), '=');
    ASSERT_GE(size, 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + (size - static_cast<long>(padding))),
              c.bytes);
  }
  std::vector<unsigned char> out(12);
  for (std::string bad : {"Zg=", "Z===", "Zg=a", "Zg==Zm8=", "Zm9*", "Zm 9"}) {
    EXPECT_LT(core::base64_decode_block(out.data(), bad.data(), bad.size()), 0) << bad;
  }
}

TEST(PlatformCrypto, RandomBytesAndConstantTimeCompare) {
  EXPECT_NE(core::random_hex(16), core::random_hex(16));
  EXPECT_EQ(core::random_hex(16).size(), 32u);
  EXPECT_TRUE(core::constant_time_equal("secret", "secret"));
  EXPECT_FALSE(core::constant_time_equal("secret", "secreT"));
  EXPECT_FALSE(core::constant_time_equal("secret", "secrets"));
}

TEST(PlatformText, FoldsCaseOfAnyScript) {
  EXPECT_EQ(bridge::fold_text("North FIELD"), "north field");
  // (A word-final capital sigma folds to ς with GLib and to σ on Windows.)
  EXPECT_EQ(bridge::fold_text("ÉTABLE Ölhof ΑΓΡΟΙ"), "étable ölhof αγροι");
  // Not UTF-8: kept as given rather than mangled.
  EXPECT_EQ(bridge::fold_text("Caf\xc3"), "Caf\xc3");
}

// The Edge window's arguments carry folder names the person chose; none may split or merge.
TEST(PlatformText, QuotedArgumentsComeBackWhole) {
  struct Case {
    std::wstring argument;
    std::wstring quoted;
  };
  for (const Case& c : std::vector<Case>{
           {L"--no-first-run", L"--no-first-run"},
           {L"", L"\"\""},
           {L"C:\\Program Files\\Edge\\msedge.exe", L"\"C:\\Program Files\\Edge\\msedge.exe\""},
           {L"C:\\farm data\\", L"\"C:\\farm data\\\\\""},
           {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
           {L"a\\\"b", L"\"a\\\\\\\"b\""},
           {L"back\\slash", L"back\\slash"},
           {L"tab\there", L"\"tab\there\""},
       }) {
    EXPECT_EQ(host::quote_argument(c.argument), c.quoted);
  }
}

}  // namespace
