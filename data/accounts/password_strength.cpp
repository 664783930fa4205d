#include "data/accounts/password_strength.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace data::password {
namespace {

// Lower case, 8 characters or more (shorter ones fail the floor anyway): the head of the lists
// of leaked passwords, and a few a farm's own name invites.
constexpr auto kCommon = std::to_array<std::string_view>(
    {"password",      "password1",  "password12", "password123", "passw0rd",  "12345678",
     "123456789",     "1234567890", "0123456789", "12341234",    "11111111",  "00000000",
     "88888888",      "87654321",   "11223344",   "12121212",    "qwertyui",  "qwertyuiop",
     "qwerty123",     "qwerty12",   "1q2w3e4r",   "1q2w3e4r5t",  "q1w2e3r4",  "qwer1234",
     "1qaz2wsx",      "zaq12wsx",   "asdfghjk",   "asdf1234",    "abcd1234",  "abc12345",
     "abcdefgh",      "iloveyou",   "iloveyou1",  "sunshine",    "princess",  "football",
     "baseball",      "superman",   "starwars",   "trustno1",    "whatever",  "computer",
     "internet",      "changeme",   "welcome1",   "welcome123",  "letmein1",  "admin123",
     "administrator", "michael1",   "jennifer",   "mustang1",    "shadow12",  "master12",
     "dragon12",      "monkey12",   "secret12",   "iloveyou2",   "farmer123", "farmfarm",
     "password!",     "p@ssw0rd",   "p@ssword",   "ploverly"});

std::string lower_ascii(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

}  // namespace

std::optional<std::string> new_password_error(std::string_view password) {
  // Characters, not bytes: UTF-8 continuation bytes do not start a character.
  const auto characters = std::count_if(password.begin(), password.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  });
  if (characters < 8) return std::string(kTooShort);
  const std::string lowered = lower_ascii(password);
  if (std::find(kCommon.begin(), kCommon.end(), lowered) != kCommon.end()) {
    return std::string(kTooCommon);
  }
  return std::nullopt;
}

}  // namespace data::password
