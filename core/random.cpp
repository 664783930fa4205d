#include "core/random.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace core {
namespace {

void fill_random(unsigned char* data, std::size_t size) {
  if (RAND_bytes(data, static_cast<int>(size)) != 1) {
    throw std::runtime_error("the system's random number generator is not available");
  }
}

std::string to_hex(const unsigned char* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t index = 0; index < size; ++index) {
    out.push_back(kDigits[data[index] >> 4]);
    out.push_back(kDigits[data[index] & 0x0f]);
  }
  return out;
}

}  // namespace

std::string random_hex(std::size_t bytes) {
  std::vector<unsigned char> data(bytes);
  fill_random(data.data(), data.size());
  return to_hex(data.data(), data.size());
}

std::string random_uuid_v4() {
  std::array<unsigned char, 16> data;
  fill_random(data.data(), data.size());
  data[6] = static_cast<unsigned char>((data[6] & 0x0f) | 0x40);  // version 4
  data[8] = static_cast<unsigned char>((data[8] & 0x3f) | 0x80);  // RFC 4122 variant
  std::string hex = to_hex(data.data(), data.size());
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20);
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace core
