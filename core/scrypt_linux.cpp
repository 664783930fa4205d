/*
 * Leaves the whole derivation to OpenSSL, which checks the cost and the memory limit itself; only
 * a result of 1 counts as success.
 */
#include <openssl/evp.h>

#include "core/scrypt.h"

namespace core {

bool scrypt(std::string_view password, const unsigned char* salt, std::size_t salt_size,
            ScryptCost cost, std::uint64_t max_memory, unsigned char* key, std::size_t key_size) {
  return EVP_PBE_scrypt(password.data(), password.size(), salt, salt_size, cost.n, cost.r, cost.p,
                        max_memory, key, key_size) == 1;
}

}  // namespace core
