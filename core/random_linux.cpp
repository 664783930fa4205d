/*
 * Fills a buffer from OpenSSL's generator, in pieces because RAND_bytes takes its length as an
 * int.
 */
#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

#include "core/random.h"

namespace core {

void fill_random(void* bytes, std::size_t size) {
  auto* next = static_cast<unsigned char*>(bytes);
  while (size > 0) {
    const int piece = size > INT_MAX ? INT_MAX : static_cast<int>(size);
    if (RAND_bytes(next, piece) != 1) {
      // Earlier pieces may already be written, so after a throw the buffer must not be used.
      throw std::runtime_error("the system's random number generator is not available");
    }
    next += piece;
    size -= static_cast<std::size_t>(piece);
  }
}

}  // namespace core
