#include "data/accounts/password.h"

#include <argon2.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/base64.h"
#include "core/digest.h"
#include "core/random.h"
#include "core/scrypt.h"

namespace data::password {
namespace {

constexpr char kArgon2Prefix[] = "$argon2id$";
constexpr std::uint32_t kArgon2TimeCost = 2;
constexpr std::uint32_t kArgon2MemoryKiB = 19 * 1024;
constexpr std::uint32_t kArgon2Lanes = 1;
// Bounds for parameters read back from a stored Argon2id hash.
constexpr std::uint32_t kMaxArgon2MemoryKiB = 256 * 1024;
constexpr std::uint32_t kMaxArgon2TimeCost = 16;
constexpr std::uint32_t kMaxArgon2Lanes = 8;

constexpr char kScheme[] = "scrypt";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kKeyBytes = 32;
// 128 * r * N is 32 MiB at the default cost; OpenSSL's own ceiling sits just below that.
constexpr std::uint64_t kMaxMemory = 64ull * 1024 * 1024;

// Bounds for parameters read back from a stored hash, so a damaged row cannot ask for an
// unbounded amount of work.
constexpr int kMaxLog2N = 20;
constexpr int kMaxR = 16;
constexpr int kMaxP = 4;

using Bytes = std::vector<unsigned char>;

std::string base64(const Bytes& bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  auto written = core::base64_encode_block(text.data(), bytes.data(), bytes.size());
  text.resize(static_cast<std::size_t>(written));
  return text;
}

std::optional<Bytes> unbase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  Bytes bytes(text.size() / 4 * 3);
  long written = core::base64_decode_block(bytes.data(), text.data(), text.size());
  if (written < 0) return std::nullopt;
  std::size_t padding = 0;
  if (text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  bytes.resize(static_cast<std::size_t>(written) - padding);
  return bytes;
}

Bytes derive(std::string_view password, const Bytes& salt, int log2_n, int r, int p,
             std::size_t key_bytes) {
  Bytes key(key_bytes);
  if (!core::scrypt(password, salt.data(), salt.size(),
                    {std::uint64_t{1} << log2_n, static_cast<std::uint64_t>(r),
                     static_cast<std::uint64_t>(p)},
                    kMaxMemory, key.data(), key.size())) {
    throw std::runtime_error("password hashing failed");
  }
  return key;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::optional<int> parse_int(std::string_view text, int min, int max) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

bool is_legacy_digest(std::string_view stored) {
  return stored.size() == 64 && std::all_of(stored.begin(), stored.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

bool equal_constant_time(const void* a, const void* b, std::size_t size) {
  return core::constant_time_equal(std::string_view(static_cast<const char*>(a), size),
                                   std::string_view(static_cast<const char*>(b), size));
}

// "$argon2id$v=19$m=<m>,t=<t>,p=<p>$<salt>$<key>" with the cost parameters within bounds.
bool is_argon2_form(std::string_view stored) {
  if (!stored.starts_with(kArgon2Prefix)) return false;
  const auto parts = split(stored.substr(1), '$');
  if (parts.size() != 5 || parts[1] != "v=19" || parts[3].empty() || parts[4].empty()) {
    return false;
  }
  const auto costs = split(parts[2], ',');
  if (costs.size() != 3 || !costs[0].starts_with("m=") || !costs[1].starts_with("t=") ||
      !costs[2].starts_with("p=")) {
    return false;
  }
  const auto memory = parse_int(costs[0].substr(2), 8, static_cast<int>(kMaxArgon2MemoryKiB));
  const auto time = parse_int(costs[1].substr(2), 1, static_cast<int>(kMaxArgon2TimeCost));
  const auto lanes = parse_int(costs[2].substr(2), 1, static_cast<int>(kMaxArgon2Lanes));
  return memory && time && lanes;
}

bool is_scrypt_form(std::string_view stored) {
  const auto parts = split(stored, '$');
  return parts.size() == 6 && parts[0] == kScheme && parse_int(parts[1], 1, kMaxLog2N) &&
         parse_int(parts[2], 1, kMaxR) && parse_int(parts[3], 1, kMaxP) && unbase64(parts[4]) &&
         unbase64(parts[5]);
}

Verdict verify_argon2(std::string_view password, std::string_view stored) {
  if (!is_argon2_form(stored)) return Verdict::kMismatch;
  const std::string encoded(stored);
  // The library compares in constant time.
  return argon2id_verify(encoded.c_str(), password.data(), password.size()) == ARGON2_OK
             ? Verdict::kMatch
             : Verdict::kMismatch;
}

Verdict verify_scrypt(std::string_view password, std::string_view stored) {
  const auto parts = split(stored, '$');
  if (parts.size() != 6 || parts[0] != kScheme) return Verdict::kMismatch;
  const auto log2_n = parse_int(parts[1], 1, kMaxLog2N);
  const auto r = parse_int(parts[2], 1, kMaxR);
  const auto p = parse_int(parts[3], 1, kMaxP);
  const auto salt = unbase64(parts[4]);
  const auto expected = unbase64(parts[5]);
  if (!log2_n || !r || !p || !salt || !expected || expected->empty() || expected->size() > 64) {
    return Verdict::kMismatch;
  }
  Bytes actual;
  try {
    actual = derive(password, *salt, *log2_n, *r, *p, expected->size());
  } catch (const std::runtime_error&) {
    // Parameters within the bounds can still ask for more memory than allowed: a damaged row.
    return Verdict::kMismatch;
  }
  return equal_constant_time(actual.data(), expected->data(), actual.size())
             ? Verdict::kMatchOutdated
             : Verdict::kMismatch;
}

// Costs one Argon2id verification at the parameters hash() uses and never matches.
void argon2_nothing(std::string_view password) {
  // A random salt and a random key at the parameters hash() uses: verifying derives a key just
  // as for a real hash, and no password derives this one.
  static const std::string dummy = [] {
    Bytes salt(kSaltBytes);
    Bytes key(kKeyBytes);
    core::fill_random(salt.data(), salt.size());
    core::fill_random(key.data(), key.size());
    auto unpadded = [](const Bytes& bytes) {
      std::string text = base64(bytes);
      return text.substr(0, text.find('='));
    };
    return std::string(kArgon2Prefix) + "v=19$m=" + std::to_string(kArgon2MemoryKiB) +
           ",t=" + std::to_string(kArgon2TimeCost) + ",p=" + std::to_string(kArgon2Lanes) + "$" +
           unpadded(salt) + "$" + unpadded(key);
  }();
  verify_argon2(password, dummy);
}

// Costs one scrypt derivation at the parameters earlier versions wrote (N = 2^15, r = 8, p = 1).
void scrypt_nothing(std::string_view password) {
  static const Bytes salt(kSaltBytes, 0x5a);
  try {
    derive(password, salt, 15, 8, 1, kKeyBytes);
  } catch (const std::runtime_error&) {
    // Memory refused: the real derivation would have failed the same way.
  }
}

}  // namespace

std::string sha256_hex(std::string_view password) {
  const core::Sha256Digest digest = core::sha256(password);
  return core::to_hex(digest.data(), digest.size());
}

std::string hash(std::string_view password) {
  Bytes salt(kSaltBytes);
  core::fill_random(salt.data(), salt.size());
  std::string encoded(argon2_encodedlen(kArgon2TimeCost, kArgon2MemoryKiB, kArgon2Lanes, kSaltBytes,
                                        kKeyBytes, Argon2_id),
                      '\0');
  if (argon2id_hash_encoded(kArgon2TimeCost, kArgon2MemoryKiB, kArgon2Lanes, password.data(),
                            password.size(), salt.data(), salt.size(), kKeyBytes, encoded.data(),
                            encoded.size()) != ARGON2_OK) {
    throw std::runtime_error("password hashing failed");
  }
  encoded.resize(encoded.find('\0'));
  return encoded;
}

Verdict verify(std::string_view password, std::string_view stored) {
  // Every form costs one Argon2id verification and one scrypt derivation at the cost earlier
  // versions wrote, real or dummy, so a sign-in's timing does not tell an account with an older
  // hash from a current one or from none.
  if (stored.starts_with(kArgon2Prefix)) {
    const Verdict verdict = verify_argon2(password, stored);
    scrypt_nothing(password);
    return verdict;
  }
  argon2_nothing(password);
  if (stored.starts_with(std::string(kScheme) + "$")) return verify_scrypt(password, stored);
  scrypt_nothing(password);
  if (is_legacy_digest(stored)) {
    const std::string actual = sha256_hex(password);
    return equal_constant_time(actual.data(), stored.data(), actual.size())
               ? Verdict::kMatchOutdated
               : Verdict::kMismatch;
  }
  if (stored.empty() || stored.starts_with("$")) return Verdict::kMismatch;
  // An earlier version stored some passwords as given. Digests of both sides have one length,
  // so the comparison takes the same time whatever the stored text.
  const std::string expected = sha256_hex(stored);
  const std::string actual = sha256_hex(password);
  return equal_constant_time(actual.data(), expected.data(), actual.size())
             ? Verdict::kMatchOutdated
             : Verdict::kMismatch;
}

void verify_nothing(std::string_view password) {
  argon2_nothing(password);
  scrypt_nothing(password);
}

bool is_stored_form(std::string_view stored) {
  return is_argon2_form(stored) || is_scrypt_form(stored) || is_legacy_digest(stored);
}

std::optional<std::string> requirement_error(std::string_view password) {
  // Characters, not bytes: UTF-8 continuation bytes do not start a character.
  const auto characters = std::count_if(password.begin(), password.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  });
  auto any = [&](auto predicate) {
    return std::any_of(password.begin(), password.end(), predicate);
  };
  const bool upper = any([](char c) { return c >= 'A' && c <= 'Z'; });
  const bool lower = any([](char c) { return c >= 'a' && c <= 'z'; });
  const bool digit = any([](char c) { return c >= '0' && c <= '9'; });
  const bool symbol = any([](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x21 && byte <= 0x7e && !std::isalnum(byte);
  });

  if (characters < 8) return "Password must be at least 8 characters long";
  if (!upper || !lower) return "Password must contain uppercase and lowercase letters";
  if (!digit) return "Password must contain at least one number";
  if (!symbol) return "Password must contain at least one special character";
  return std::nullopt;
}

}  // namespace data::password
