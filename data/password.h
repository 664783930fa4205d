// Password storage: a salted, memory-hard key derivation for every hash written, and the
// unsalted SHA-256 hex digests of older databases, which still verify until re-hashed.
//
// Stored form: "scrypt$<log2 N>$<r>$<p>$<salt base64>$<key base64>".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace data::password {

// SHA-256 of the bytes, 64 lowercase hex digits (the legacy stored form).
std::string sha256_hex(std::string_view password);

// A new stored hash: scrypt N = 2^15, r = 8, p = 1, 16-byte random salt, 32-byte key.
std::string hash(std::string_view password);

enum class Verdict {
  kMismatch,
  kMatch,
  kMatchLegacy,  // matched an unsalted SHA-256 digest: the caller should re-hash
};

// Compares in constant time. Empty, malformed or unknown stored forms never match.
Verdict verify(std::string_view password, std::string_view stored);

// The first of the account password rules the password breaks, as its user-facing text, or
// nullopt when it meets all four (8 characters, upper and lower case, a digit, a symbol).
std::optional<std::string> requirement_error(std::string_view password);

}  // namespace data::password
