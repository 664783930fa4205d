// The body of one call from the page, {"cmd": name, "args": {...}}, read with a bound on how
// deeply it nests: the JSON library copies and compares values recursively, so a few hundred
// kilobytes of brackets would otherwise exhaust the stack of whichever thread touches them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace ipc {

inline constexpr std::size_t kMaxCallDepth = 64;

struct Call {
  std::string cmd;
  nlohmann::json args;  // null when absent
};

// True when no array or object in `text` sits deeper than `limit` levels. Brackets inside
// strings do not count; the text need not be valid JSON.
bool nesting_within(std::string_view text, std::size_t limit);

// The call, or the user-facing text saying why the body is not one.
std::variant<Call, std::string> parse_call(std::string_view text);

}  // namespace ipc
