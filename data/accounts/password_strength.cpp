/*
 * Screens a proposed password in two steps: its length in characters, then a lookup of its
 * lower-cased form in the large sorted list and the short local one. The length rule comes first,
 * so a short password that is also common gets the length message.
 */
#include "data/accounts/password_strength.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "data/accounts/common_passwords.h"

namespace data::password {
namespace {

// A few that a farm's own records invite, beside the list.
constexpr auto kFarmWords = std::to_array<std::string_view>(
    {"farmer123", "farmfarm", "ploverly", "ploverly1", "p@ssw0rd", "p@ssword", "password!"});

std::string lower_ascii(std::string_view text) {
  std::string lowered(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // UTF-8 byte in a plain char can be.
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

}  // namespace

bool is_common_password(std::string_view password) {
  const std::string lowered = lower_ascii(password);
  const auto less = [](std::string_view a, std::string_view b) { return a < b; };
  // Binary search finds entries only while kCommonPasswords stays sorted in this same byte order;
  // kFarmWords is scanned, so its order is free. Entries of both must be lower case to match.
  return std::binary_search(kCommonPasswords, kCommonPasswords + kCommonPasswordCount,
                            std::string_view(lowered), less) ||
         std::find(kFarmWords.begin(), kFarmWords.end(), lowered) != kFarmWords.end();
}

std::optional<std::string> new_password_error(std::string_view password) {
  // Characters, not bytes: UTF-8 continuation bytes do not start a character.
  const auto characters = std::count_if(password.begin(), password.end(), [](char c) {
    // "é" is the bytes c3 a9: a9 & c0 gives 80 and is skipped, so the letter counts once.
    return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  });
  if (characters < 8) return std::string(kTooShort);
  if (is_common_password(password)) {
    return std::string(kTooCommon);
  }
  return std::nullopt;
}

}  // namespace data::password
