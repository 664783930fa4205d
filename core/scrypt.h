// scrypt (RFC 7914), which an earlier version stored passwords with; new hashes are Argon2id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace core {

struct ScryptCost {
  std::uint64_t n;  // a power of two above 1
  std::uint64_t r;
  std::uint64_t p;
};

// Derives `key_size` bytes into `key`. False when the cost is invalid, would need more than
// `max_memory` bytes, or the platform refuses.
bool scrypt(std::string_view password, const unsigned char* salt, std::size_t salt_size,
            ScryptCost cost, std::uint64_t max_memory, unsigned char* key, std::size_t key_size);

}  // namespace core
