// The body of one call from the page, {"cmd": name, "args": {...}}, read with bounds on how
// deeply it nests and on how many values it holds: the JSON library copies and compares values
// recursively, so a few hundred kilobytes of brackets would otherwise exhaust the stack of
// whichever thread touches them, and each parsed value costs far more than its bytes (1 MiB of
// "{}," is some 40 MB of values). Objects keep their keys in the order sent.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/dispatcher.h"

namespace ipc {

inline constexpr std::size_t kMaxCallDepth = 64;
// Far beyond what a form sends; a few megabytes once parsed.
inline constexpr std::size_t kMaxCallElements = 50'000;
// All parsed call bodies alive at once, whichever transport brought them.
inline constexpr std::size_t kMaxElementsInFlight = 8 * kMaxCallElements;

// A share of the in-flight budget, given back when destroyed.
class ElementReservation {
 public:
  ElementReservation() = default;
  // Empty (holds nothing) when the budget cannot spare `count`.
  static ElementReservation take(std::size_t count);
  ElementReservation(ElementReservation&& other) noexcept;
  ElementReservation& operator=(ElementReservation&& other) noexcept;
  ~ElementReservation();
  bool held() const { return count_ > 0; }

 private:
  explicit ElementReservation(std::size_t count) : count_(count) {}
  std::size_t count_ = 0;
};

struct Call {
  std::string cmd;
  nlohmann::ordered_json args;  // null when absent
  ipc::Caller caller;           // the "account" field beside cmd and args, when sent
  ElementReservation reservation;
};

// True when no array or object in `text` sits deeper than `limit` levels. Brackets inside
// strings do not count; the text need not be valid JSON.
bool nesting_within(std::string_view text, std::size_t limit);

// At least the number of values (and object members) parsing `text` would make: every
// opening bracket and every separator outside strings, plus one.
std::size_t element_count(std::string_view text);

// A body within the depth and element limits, parsed in order, with its share of the in-flight
// budget; or the user-facing text saying why not (the size and busy refusals start with
// "request body too large" and "the host is busy").
std::variant<nlohmann::ordered_json, std::string> parse_bounded(std::string_view text,
                                                                ElementReservation& reservation);

// The "account" member of a call's body: {named, id}; a member neither text nor null is malformed
// (nullopt).
std::optional<Caller> caller_of(const nlohmann::ordered_json& body);

// The call, or the user-facing text saying why the body is not one.
std::variant<Call, std::string> parse_call(std::string_view text);

}  // namespace ipc
