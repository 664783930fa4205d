/*
 * Converts between bytes and base64 text, three bytes to four characters at a time, into buffers
 * the caller must size. Encoding indexes the alphabet and decoding uses its inverse table,
 * computed at compile time.
 */
#include "core/base64.h"

#include <array>

namespace core {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes outside the alphabet map to -1, '=' among them, so the decoder has to treat padding
// separately.
constexpr std::array<signed char, 256> decode_table() {
  std::array<signed char, 256> table{};
  for (auto& entry : table) entry = -1;
  for (int index = 0; index < 64; ++index) {
    table[static_cast<unsigned char>(kAlphabet[index])] = static_cast<signed char>(index);
  }
  return table;
}

constexpr auto kDecode = decode_table();

}  // namespace

std::size_t base64_encode_block(char* out, const unsigned char* bytes, std::size_t size) {
  std::size_t written = 0;
  for (std::size_t index = 0; index < size; index += 3) {
    const std::size_t left = size - index;
    // Missing bytes count as zero and are not read. The single byte 0x4D gives 0x4D0000, whose top
    // two digits are 19 and 16, so the output is "TQ==".
    const unsigned value = (unsigned{bytes[index]} << 16) |
                           (left > 1 ? unsigned{bytes[index + 1]} << 8 : 0) |
                           (left > 2 ? unsigned{bytes[index + 2]} : 0);
    out[written++] = kAlphabet[(value >> 18) & 63];
    out[written++] = kAlphabet[(value >> 12) & 63];
    out[written++] = left > 1 ? kAlphabet[(value >> 6) & 63] : '=';
    out[written++] = left > 2 ? kAlphabet[value & 63] : '=';
  }
  return written;
}

// The count includes padding: "TQ==" yields 0x4D, 0, 0 and returns 3, so the caller must drop one
// byte for each '='. Empty text returns 0.
long base64_decode_block(unsigned char* out, const char* text, std::size_t size) {
  if (size % 4 != 0) return -1;
  long written = 0;
  for (std::size_t index = 0; index < size; index += 4) {
    const bool last = index + 4 == size;
    unsigned value = 0;
    int padding = 0;
    for (std::size_t offset = 0; offset < 4; ++offset) {
      const char c = text[index + offset];
      int digit = kDecode[static_cast<unsigned char>(c)];
      // Padding is accepted only in the last two places of the final group, and nothing but '='
      // may follow it: "TQ=A" returns -1.
      if (c == '=' && last && offset >= 2) {
        ++padding;
        digit = 0;
      } else if (digit < 0 || padding > 0) {
        return -1;
      }
      value = (value << 6) | static_cast<unsigned>(digit);
    }
    out[written++] = static_cast<unsigned char>(value >> 16);
    out[written++] = static_cast<unsigned char>(value >> 8);
    out[written++] = static_cast<unsigned char>(value);
  }
  return written;
}

}  // namespace core
