// Password storage: Argon2id for every hash written, in the self-describing form
// "$argon2id$v=19$m=19456,t=2,p=1$<salt>$<key>". Older forms still verify until the next
// successful sign-in re-hashes them: "scrypt$<log2 N>$<r>$<p>$<salt base64>$<key base64>" and
// unsalted SHA-256 hex digests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace data::password {

// SHA-256 of the bytes, 64 lowercase hex digits (the legacy stored form).
std::string sha256_hex(std::string_view password);

// A new stored hash: Argon2id, m = 19 MiB, t = 2, p = 1, 16-byte random salt, 32-byte key.
std::string hash(std::string_view password);

enum class Verdict {
  kMismatch,
  kMatch,
  kMatchOutdated,  // matched an older form (scrypt, SHA-256 digest): the caller should re-hash
};

// Compares in constant time; every form costs one Argon2id verification and one scrypt derivation
// at the cost earlier versions wrote (real or dummy), so no form answers faster than another. Empty
// or malformed hash forms never match, and neither do parameters beyond what this system would ever
// write (a damaged row cannot ask for gigabytes). Any other stored text is a password an earlier
// version kept as given: it matches that password once (kMatchOutdated).
Verdict verify(std::string_view password, std::string_view stored);

// Costs what verify() costs and never matches: for sign-ins of
// unknown accounts, which must not answer faster than a wrong password.
void verify_nothing(std::string_view password);

// True for text in one of the stored forms above (hash() output, a scrypt hash, a SHA-256 hex
// digest), so a caller cannot store a plaintext password as its hash.
bool is_stored_form(std::string_view stored);

// The first of the account password rules the password breaks, as its user-facing text, or
// nullopt when it meets all four (8 characters, upper and lower case, a digit, a symbol).
std::optional<std::string> requirement_error(std::string_view password);

}  // namespace data::password
