/*
 * Computes SHA-256 and SHA-384 with OpenSSL's EVP interface. Whole buffers go through one_shot();
 * Sha256Stream keeps a context that its constructor initialises, add() feeds and finish() closes.
 */
#include <openssl/evp.h>

#include <stdexcept>

#include "core/digest.h"

namespace core {
namespace {

// Digest must be as long as the output of `kind`: OpenSSL writes the full digest before the size
// is compared, so a 32-byte array with EVP_sha384() would be overrun.
template <typename Digest>
Digest one_shot(std::string_view bytes, const EVP_MD* kind) {
  Digest digest{};
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, kind, nullptr) != 1 ||
      size != digest.size()) {
    throw std::runtime_error("the digest could not be computed");
  }
  return digest;
}

}  // namespace

Sha256Digest sha256(std::string_view bytes) { return one_shot<Sha256Digest>(bytes, EVP_sha256()); }

Sha384Digest sha384(std::string_view bytes) { return one_shot<Sha384Digest>(bytes, EVP_sha384()); }

// Defined here so that the header needs no OpenSSL types; the context is freed with its State,
// also when the stream's constructor throws.
struct Sha256Stream::State {
  struct Free {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> context{EVP_MD_CTX_new()};
};

Sha256Stream::Sha256Stream() : state_(std::make_unique<State>()) {
  if (!state_->context || EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 is not available");
  }
}

// Defaulted here because unique_ptr can only delete State where the type is complete.
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::add(const void* bytes, std::size_t size) {
  EVP_DigestUpdate(state_->context.get(), bytes, size);
}

Sha256Digest Sha256Stream::finish() {
  Sha256Digest digest{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(state_->context.get(), digest.data(), &size) != 1) {
    throw std::runtime_error("the digest could not be computed");
  }
  return digest;
}

}  // namespace core
