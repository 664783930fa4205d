/*
 * Turns the text of a call into a Call while bounding what parsing may cost. parse_bounded() scans
 * the raw text for depth and for an estimate of its values, reserves that many from a counter
 * shared by the whole process, and only then runs the JSON parser. parse_call() picks out the
 * members and moves the reservation into the Call, so the budget stays taken for as long as the
 * Call lives.
 */
#include "core/call_body.h"

#include <atomic>
#include <utility>

namespace ipc {
namespace {

// Equals the sum of count_ over all live reservations; moves transfer a share without touching it.
std::atomic<std::size_t> elements_in_flight{0};

// Calls `on_structure(c)` for every character outside strings.
template <typename F>
void scan_outside_strings(std::string_view text, F&& on_structure) {
  // A backslash inside a string shields the next character, so \" does not end it. The callback
  // returns false to stop the scan early.
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
      continue;
    }
    if (!on_structure(c)) return;
  }
}

}  // namespace

ElementReservation ElementReservation::take(std::size_t count) {
  // Zero is how a reservation says it holds nothing, so a granted one needs at least 1.
  if (count == 0) count = 1;
  std::size_t current = elements_in_flight.load();
  do {
    // A failed exchange reloads `current`, so the limit is tested again against the new total.
    // With 390,000 of the 400,000 taken, a request for 20,000 is refused.
    if (current + count > kMaxElementsInFlight) return ElementReservation();
  } while (!elements_in_flight.compare_exchange_weak(current, current + count));
  return ElementReservation(count);
}

// Zeroing the source keeps its destructor from giving the same share back twice.
ElementReservation::ElementReservation(ElementReservation&& other) noexcept
    : count_(std::exchange(other.count_, 0)) {}

ElementReservation& ElementReservation::operator=(ElementReservation&& other) noexcept {
  if (this != &other) {
    // The share held so far is returned before the new one replaces it.
    if (count_ > 0) elements_in_flight.fetch_sub(count_);
    count_ = std::exchange(other.count_, 0);
  }
  return *this;
}

ElementReservation::~ElementReservation() {
  if (count_ > 0) elements_in_flight.fetch_sub(count_);
}

bool nesting_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool within = true;
  scan_outside_strings(text, [&](char c) {
    switch (c) {
      case '[':
      case '{':
        if (++depth > limit) within = false;
        break;
      case ']':
      case '}':
        // Unbalanced closers are possible in text not yet parsed; without the test the unsigned
        // depth would wrap around.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
    return within;
  });
  return within;
}

std::size_t element_count(std::string_view text) {
  // For {"a":[1,2]} the two brackets, the colon and the comma make 4, plus one is 5: three scalars
  // and keys ("a", 1, 2) and two containers.
  std::size_t count = 1;
  scan_outside_strings(text, [&](char c) {
    if (c == '[' || c == '{' || c == ',' || c == ':') ++count;
    return true;
  });
  return count;
}

std::variant<nlohmann::ordered_json, std::string> parse_bounded(std::string_view text,
                                                                ElementReservation& reservation) {
  if (!nesting_within(text, kMaxCallDepth)) {
    return "malformed request: the body nests deeper than " + std::to_string(kMaxCallDepth) +
           " levels";
  }
  std::size_t elements = element_count(text);
  if (elements > kMaxCallElements) {
    return "request body too large: more than " + std::to_string(kMaxCallElements) +
           " values in one call";
  }
  // The share goes to the caller's object, which must live as long as the returned body for the
  // budget to hold.
  reservation = ElementReservation::take(elements);
  if (!reservation.held()) {
    return std::string("the host is busy: too many large calls at once; try again");
  }
  // The false turns off exceptions, so bad JSON arrives as a discarded value.
  nlohmann::ordered_json body = nlohmann::ordered_json::parse(text, nullptr, false);
  if (body.is_discarded()) return std::string("malformed request: the body is not valid JSON");
  return body;
}

// A missing member leaves the caller unnamed, whereas an explicit null gives a named caller with
// no account set.
std::optional<Caller> caller_of(const nlohmann::ordered_json& body) {
  Caller caller;
  if (!body.is_object()) return caller;
  const auto account = body.find("account");
  if (account == body.end()) return caller;
  if (!account->is_null() && !account->is_string()) return std::nullopt;
  caller.named = true;
  if (account->is_string()) caller.account = account->get<std::string>();
  return caller;
}

std::variant<Call, std::string> parse_call(std::string_view text) {
  ElementReservation reservation;
  auto parsed = parse_bounded(text, reservation);
  if (auto* error = std::get_if<std::string>(&parsed)) return std::move(*error);
  nlohmann::ordered_json& body = std::get<nlohmann::ordered_json>(parsed);
  auto cmd = body.is_object() ? body.find("cmd") : body.end();
  if (!body.is_object() || cmd == body.end() || !cmd->is_string()) {
    return std::string(R"(malformed request: expected {"cmd": string, "args": object})");
  }
  auto caller = caller_of(body);
  if (!caller) return std::string("malformed request: account must be text or null");
  // The command text is moved out of `body`, so `body` must not be asked for it afterwards.
  Call call{std::move(cmd->get_ref<std::string&>()), nullptr, std::move(*caller),
            std::move(reservation)};
  if (auto args = body.find("args"); args != body.end()) call.args = std::move(*args);
  return call;
}

}  // namespace ipc
