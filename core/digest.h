// SHA-256 and SHA-384 from the platform's crypto library (OpenSSL on Linux, CNG on Windows).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace core {

using Sha256Digest = std::array<unsigned char, 32>;
using Sha384Digest = std::array<unsigned char, 48>;

Sha256Digest sha256(std::string_view bytes);
Sha384Digest sha384(std::string_view bytes);

// Lowercase hex of any byte range.
std::string to_hex(const unsigned char* bytes, std::size_t size);

// SHA-256 over data that arrives in pieces. Throws when the platform has no SHA-256.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void add(const void* bytes, std::size_t size);
  // Once: the stream is spent afterwards.
  Sha256Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace core
