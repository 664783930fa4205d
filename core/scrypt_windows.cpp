// CNG has PBKDF2 but not scrypt; the memory-hard middle (ROMix over Salsa20/8) is RFC 7914's.
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <cstring>
#include <vector>

#include "core/scrypt.h"

namespace core {
namespace {

// PBKDF2 with HMAC-SHA-256 and a single iteration, as scrypt uses it at both ends; the expensive
// work lies in ro_mix between the two calls. The HMAC flag is needed because PBKDF2 runs on the
// keyed form of the hash.
bool pbkdf2_sha256(std::string_view password, const unsigned char* salt, std::size_t salt_size,
                   unsigned char* out, std::size_t out_size) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                  BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
    return false;
  }
  // CNG refuses a null key pointer even for an empty password.
  static unsigned char empty = 0;
  auto* key = password.empty()
                  ? &empty
                  : reinterpret_cast<unsigned char*>(const_cast<char*>(password.data()));
  const bool ok = BCRYPT_SUCCESS(BCryptDeriveKeyPBKDF2(
      algorithm, key, static_cast<ULONG>(password.size()), const_cast<unsigned char*>(salt),
      static_cast<ULONG>(salt_size), 1, out, static_cast<ULONG>(out_size), 0));
  // Reached whether or not the derivation worked, so the handle is not leaked.
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return ok;
}

// bits must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit
// value.
std::uint32_t rotate(std::uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

void salsa20_8(std::uint32_t block[16]) {
  std::uint32_t x[16];
  std::memcpy(x, block, sizeof x);
  // Each pass does two rounds, first down the columns and then along the rows, so four passes make
  // eight. The order of the statements matters, as each one reads words that earlier ones have
  // just changed.
  for (int round = 0; round < 8; round += 2) {
    x[4] ^= rotate(x[0] + x[12], 7), x[8] ^= rotate(x[4] + x[0], 9);
    x[12] ^= rotate(x[8] + x[4], 13), x[0] ^= rotate(x[12] + x[8], 18);
    x[9] ^= rotate(x[5] + x[1], 7), x[13] ^= rotate(x[9] + x[5], 9);
    x[1] ^= rotate(x[13] + x[9], 13), x[5] ^= rotate(x[1] + x[13], 18);
    x[14] ^= rotate(x[10] + x[6], 7), x[2] ^= rotate(x[14] + x[10], 9);
    x[6] ^= rotate(x[2] + x[14], 13), x[10] ^= rotate(x[6] + x[2], 18);
    x[3] ^= rotate(x[15] + x[11], 7), x[7] ^= rotate(x[3] + x[15], 9);
    x[11] ^= rotate(x[7] + x[3], 13), x[15] ^= rotate(x[11] + x[7], 18);
    x[1] ^= rotate(x[0] + x[3], 7), x[2] ^= rotate(x[1] + x[0], 9);
    x[3] ^= rotate(x[2] + x[1], 13), x[0] ^= rotate(x[3] + x[2], 18);
    x[6] ^= rotate(x[5] + x[4], 7), x[7] ^= rotate(x[6] + x[5], 9);
    x[4] ^= rotate(x[7] + x[6], 13), x[5] ^= rotate(x[4] + x[7], 18);
    x[11] ^= rotate(x[10] + x[9], 7), x[8] ^= rotate(x[11] + x[10], 9);
    x[9] ^= rotate(x[8] + x[11], 13), x[10] ^= rotate(x[9] + x[8], 18);
    x[12] ^= rotate(x[15] + x[14], 7), x[13] ^= rotate(x[12] + x[15], 9);
    x[14] ^= rotate(x[13] + x[12], 13), x[15] ^= rotate(x[14] + x[13], 18);
  }
  // Adding the input back keeps the result from being undone by running the rounds in reverse.
  for (int index = 0; index < 16; ++index) block[index] += x[index];
}

// B (2r blocks of 16 words) -> Y, then the even blocks followed by the odd ones back into B.
void block_mix(std::uint32_t* b, std::uint32_t* y, std::uint64_t r) {
  // The chain starts from the last block, and every block's output feeds the next, so the blocks
  // cannot be mixed independently.
  std::uint32_t x[16];
  std::memcpy(x, b + (2 * r - 1) * 16, sizeof x);
  for (std::uint64_t index = 0; index < 2 * r; ++index) {
    for (int word = 0; word < 16; ++word) x[word] ^= b[index * 16 + word];
    salsa20_8(x);
    std::memcpy(y + index * 16, x, sizeof x);
  }
  // For r = 2, y holds blocks 0, 1, 2, 3 and b receives them as 0, 2, 1, 3.
  for (std::uint64_t index = 0; index < r; ++index) {
    std::memcpy(b + index * 16, y + 2 * index * 16, sizeof x);
    std::memcpy(b + (r + index) * 16, y + (2 * index + 1) * 16, sizeof x);
  }
}

// Mixes one lane of 128 * r bytes in place. v needs room for n copies of the lane, 32 * r * n
// words; its old contents do not matter, because the first loop overwrites them before the second
// reads any.
void ro_mix(unsigned char* bytes, std::uint64_t n, std::uint64_t r, std::vector<std::uint32_t>& v) {
  const std::uint64_t words = 32 * r;
  std::vector<std::uint32_t> x(words), y(words);
  for (std::uint64_t index = 0; index < words; ++index) {
    const unsigned char* word = bytes + 4 * index;
    // Words are assembled byte by byte as little-endian, and written back the same way below, so
    // the host's byte order has no effect.
    x[index] = std::uint32_t{word[0]} | std::uint32_t{word[1]} << 8 | std::uint32_t{word[2]} << 16 |
               std::uint32_t{word[3]} << 24;
  }
  for (std::uint64_t index = 0; index < n; ++index) {
    std::memcpy(&v[index * words], x.data(), words * 4);
    block_mix(x.data(), y.data(), r);
  }
  for (std::uint64_t index = 0; index < n; ++index) {
    // The state itself picks which saved copy to mix in, so the copies have to be kept or computed
    // again. n is a power of two, so the mask is a remainder: with n = 16, a word of 35 gives 35 &
    // 15 = 3.
    const std::uint64_t j = x[(2 * r - 1) * 16] & (n - 1);
    for (std::uint64_t word = 0; word < words; ++word) x[word] ^= v[j * words + word];
    block_mix(x.data(), y.data(), r);
  }
  for (std::uint64_t index = 0; index < words; ++index) {
    unsigned char* word = bytes + 4 * index;
    for (int shift = 0; shift < 4; ++shift) {
      word[shift] = static_cast<unsigned char>(x[index] >> (8 * shift));
    }
  }
}

}  // namespace

bool scrypt(std::string_view password, const unsigned char* salt, std::size_t salt_size,
            ScryptCost cost, std::uint64_t max_memory, unsigned char* key, std::size_t key_size) {
  const auto [n, r, p] = cost;
  // A power of two shares no bit with the number below it: 16 & 15 is 0, but 12 & 11 is 8 and is
  // refused. ro_mix needs this for its mask.
  if (n < 2 || (n & (n - 1)) != 0 || r == 0 || p == 0 || r > (1u << 20) || p > (1u << 20) ||
      n > (std::uint64_t{1} << 40)) {
    return false;
  }
  // OpenSSL's own accounting, so a stored cost verifies on both platforms or on neither.
  const std::uint64_t needed = 128 * r * (n + 2) + 128 * r * p;
  // Tested before the large buffers are allocated. With n = 16384, r = 8 and p = 1, needed is
  // 16780288, slightly over 16 MiB (16777216), so a limit of exactly 16 MiB refuses that cost.
  if (needed > max_memory) return false;
  std::vector<unsigned char> b(128 * r * p);
  if (!pbkdf2_sha256(password, salt, salt_size, b.data(), b.size())) return false;
  std::vector<std::uint32_t> v(32 * r * n);
  // The p lanes are independent and run one after another, so they can share a single v.
  for (std::uint64_t index = 0; index < p; ++index) ro_mix(&b[128 * r * index], n, r, v);
  // The mixed lanes serve as the salt of the final derivation, which is how the key comes to
  // depend on all the work above.
  return pbkdf2_sha256(password, b.data(), b.size(), key, key_size);
}

}  // namespace core
