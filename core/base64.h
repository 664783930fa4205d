// Base64 (RFC 4648, with padding), in the block form the stored password hashes and the export
// chunks were written with.
#pragma once

#include <cstddef>

namespace core {

// Writes 4 * ceil(size / 3) characters (no terminator) and returns their number.
std::size_t base64_encode_block(char* out, const unsigned char* bytes, std::size_t size);

// Decodes `size` characters (a multiple of 4) into 3 * size / 4 bytes, padding counted as zero
// bytes, and returns that count; -1 when a character is not base64 or `=` stands mid-text.
long base64_decode_block(unsigned char* out, const char* text, std::size_t size);

}  // namespace core
