#include "core/random.h"

#include <array>
#include <vector>

#include "core/digest.h"

namespace core {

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
  // Every byte is read whatever the earlier ones were; volatile keeps the compiler from
  // stopping at the first difference.
  volatile unsigned char difference = 0;
  for (std::size_t index = 0; index < a.size(); ++index) {
    difference = difference | static_cast<unsigned char>(a[index] ^ b[index]);
  }
  return difference == 0;
}

}  // namespace core
