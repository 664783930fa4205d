/*
 * Keeps a table of named handlers and runs each call through one template path, whichever kind of
 * JSON it arrives in. A call passes the name lookup, the account check, the argument checks and
 * the guard, in that order, before its handler runs. Refusals found here return a failed Reply,
 * while those thrown by a check, the guard or a handler are caught and become one. The table has
 * no lock, so registration must be over before calls come from several threads.
 */
#include "core/dispatcher.h"

#include <exception>
#include <type_traits>

namespace ipc {
namespace {

const char* kind_name(ArgKind kind) {
  switch (kind) {
    case ArgKind::kString:
      return "a string";
    case ArgKind::kNumber:
      return "a number";
    case ArgKind::kBoolean:
      return "a boolean";
    case ArgKind::kObject:
      return "an object";
    case ArgKind::kArray:
      return "an array";
    case ArgKind::kAny:
      return "a value";
  }
  return "a value";
}

template <typename Json>
bool matches(ArgKind kind, const Json& value) {
  switch (kind) {
    case ArgKind::kString:
      return value.is_string();
    case ArgKind::kNumber:
      return value.is_number();
    case ArgKind::kBoolean:
      return value.is_boolean();
    case ArgKind::kObject:
      return value.is_object();
    case ArgKind::kArray:
      return value.is_array();
    case ArgKind::kAny:
      return true;
  }
  return false;
}

}  // namespace

void Dispatcher::add(std::string name, std::vector<Arg> args, Handler handler) {
  entries_[std::move(name)] = Entry{std::move(args), std::move(handler), {}};
}

void Dispatcher::add_ordered(std::string name, std::vector<Arg> args, OrderedHandler handler) {
  entries_[std::move(name)] = Entry{std::move(args), {}, std::move(handler)};
}

bool Dispatcher::has(const std::string& name) const { return entries_.count(name) > 0; }

std::vector<std::string> Dispatcher::names() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const auto& entry : entries_) names.push_back(entry.first);
  return names;
}

// The pointer leads into the table itself. Adding other names leaves it valid, since map nodes do
// not move, but registering the same name again changes the list it points to.
const std::vector<Arg>* Dispatcher::args_of(const std::string& name) const {
  const auto found = entries_.find(name);
  return found == entries_.end() ? nullptr : &found->second.args;
}

// With no caller passed, the account check does not run for calls made this way.
Reply Dispatcher::dispatch(const std::string& name, const nlohmann::json& args) const noexcept {
  return run(name, args, nullptr);
}

Reply Dispatcher::dispatch_ordered(const std::string& name,
                                   const nlohmann::ordered_json& args) const noexcept {
  return run(name, args, nullptr);
}

Reply Dispatcher::dispatch_ordered(const std::string& name, const nlohmann::ordered_json& args,
                                   const Caller& caller) const noexcept {
  return run(name, args, &caller);
}

template <typename Json>
Reply Dispatcher::run(const std::string& name, const Json& args,
                      const Caller* caller) const noexcept {
  try {
    auto found = entries_.find(name);
    if (found == entries_.end()) return {false, nullptr, "unknown command " + name};
    // The test is on the field having been sent, not on its value, so a null account is checked
    // too. An unknown name has already returned by now.
    if (caller && caller->named && caller_check_) caller_check_(name, *caller);
    if (!args.is_object() && !args.is_null()) {
      return {false, nullptr, "invalid args for command " + name + ": expected an object"};
    }
    // Null arguments stand for an empty object, so a call with no required arguments may send
    // null. The object is static because given only refers to it.
    static const Json kEmpty = Json::object();
    const Json& given = args.is_null() ? kEmpty : args;
    // The first bad argument ends the call. Keys the handler did not declare are not looked at
    // here and reach the guard and the handler as sent.
    for (const Arg& arg : found->second.args) {
      auto value = given.find(arg.name);
      bool absent = value == given.end() || value->is_null();
      if (absent) {
        if (arg.required) {
          return {false, nullptr,
                  "invalid args `" + arg.name + "` for command `" + name + "`: command " + name +
                      " missing required key " + arg.name};
        }
        // A null optional argument stays in the object, so a handler can meet either a missing key
        // or a null.
        continue;
      }
      if (!matches(arg.kind, *value)) {
        return {false, nullptr,
                "invalid args `" + arg.name + "` for command `" + name + "`: expected " +
                    kind_name(arg.kind)};
      }
    }
    // Converting copies the arguments; only the handlers that keep key order get them as sent.
    const Entry& entry = found->second;
    if constexpr (std::is_same_v<Json, nlohmann::json>) {
      if (guard_) guard_(name, given);
      if (entry.ordered_handler)
        return {true, entry.ordered_handler(nlohmann::ordered_json(given)), {}};
      return {true, entry.handler(given), {}};
    } else {
      // Plain json sorts its keys: {"b":1,"a":2} becomes a, b here, while given still holds b, a
      // for an ordered handler. The guard sees the sorted copy.
      const nlohmann::json plain(given);
      if (guard_) guard_(name, plain);
      if (entry.ordered_handler) return {true, entry.ordered_handler(given), {}};
      return {true, entry.handler(plain), {}};
    }
  } catch (const std::exception& e) {
    return {false, nullptr, e.what()};
  } catch (...) {
    // run is noexcept, so anything thrown that is not a std::exception would end the process if it
    // were not caught here.
    return {false, nullptr, "unexpected error"};
  }
}

}  // namespace ipc
