// CNG (bcrypt.dll): part of every Windows, so the program carries no crypto library of its own.
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <stdexcept>

#include "core/digest.h"

namespace core {
namespace {

// Owns a CNG algorithm provider and one hash object made from it, for both the one-shot functions
// and the stream. add() may be called repeatedly, then finish() once.
struct HashHandle {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;

  explicit HashHandle(LPCWSTR kind) {
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, kind, nullptr, 0)) ||
        !BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
      // The destructor does not run for an object whose constructor throws, so cleanup is done by
      // hand. If only the second call failed, the provider is open and `hash` is still null.
      release();
      throw std::runtime_error("the system's hash functions are not available");
    }
  }
  ~HashHandle() { release(); }
  HashHandle(const HashHandle&) = delete;
  HashHandle& operator=(const HashHandle&) = delete;

  // The hash goes before the provider it was created from. Nulling both makes a repeated call do
  // nothing.
  void release() {
    if (hash) BCryptDestroyHash(hash);
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    hash = nullptr;
    algorithm = nullptr;
  }

  void add(const void* bytes, std::size_t size) {
    // CNG takes ULONG lengths; big inputs go in pieces.
    const auto* next = static_cast<const unsigned char*>(bytes);
    while (size > 0) {
      // Pieces are at most 1 GiB, which fits a 32-bit ULONG: 2.5 GiB goes in as 1, 1 and 0.5.
      // Empty input skips the loop and leaves the hash as created.
      const ULONG piece = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
      // The cast is needed because the parameter is not const, though CNG only reads the buffer.
      if (!BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<PUCHAR>(next), piece, 0))) {
        throw std::runtime_error("the digest could not be computed");
      }
      next += piece;
      size -= piece;
    }
  }

  // Digest must have exactly the algorithm's length, since CNG rejects any other output size.
  template <typename Digest>
  Digest finish() {
    Digest digest{};
    if (!BCRYPT_SUCCESS(
            BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
      throw std::runtime_error("the digest could not be computed");
    }
    return digest;
  }
};

}  // namespace

Sha256Digest sha256(std::string_view bytes) {
  HashHandle handle(BCRYPT_SHA256_ALGORITHM);
  handle.add(bytes.data(), bytes.size());
  return handle.finish<Sha256Digest>();
}

Sha384Digest sha384(std::string_view bytes) {
  HashHandle handle(BCRYPT_SHA384_ALGORITHM);
  handle.add(bytes.data(), bytes.size());
  return handle.finish<Sha384Digest>();
}

// Opening the provider is part of building State, so a failure surfaces as an exception from the
// stream's constructor.
struct Sha256Stream::State {
  HashHandle handle{BCRYPT_SHA256_ALGORITHM};
};

Sha256Stream::Sha256Stream() : state_(std::make_unique<State>()) {}

// Defined after State, which must be complete for unique_ptr to delete it.
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::add(const void* bytes, std::size_t size) { state_->handle.add(bytes, size); }

Sha256Digest Sha256Stream::finish() { return state_->handle.finish<Sha256Digest>(); }

}  // namespace core
