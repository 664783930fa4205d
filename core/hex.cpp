/*
 * Turns bytes into lowercase hex text, two digits for each byte.
 */
#include "core/digest.h"

namespace core {

std::string to_hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t index = 0; index < size; ++index) {
    // High half first: 0xa7 gives digit 10, 'a', then '7'.
    out.push_back(kDigits[bytes[index] >> 4]);
    out.push_back(kDigits[bytes[index] & 0x0f]);
  }
  return out;
}

}  // namespace core
