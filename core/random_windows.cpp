/*
 * Fills a buffer from the random generator Windows prefers, in pieces because the length parameter
 * is a 32-bit ULONG.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <stdexcept>

#include "core/random.h"

namespace core {

void fill_random(void* bytes, std::size_t size) {
  auto* next = static_cast<unsigned char*>(bytes);
  while (size > 0) {
    // At most 1 GiB a call: 2.5 GiB goes as 1, 1 and 0.5.
    const ULONG piece = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, next, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      throw std::runtime_error("the system's random number generator is not available");
    }
    next += piece;
    size -= piece;
  }
}

}  // namespace core
