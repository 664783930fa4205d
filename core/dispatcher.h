// ipc::Dispatcher: the one table from call names ("plugin:sql|execute", "get_database_path",
// "plugin:data|registerUser", ...) to handlers. Both transports (desktop web view and loopback
// HTTP) feed it, so argument checking and error texts are identical in both.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ipc {

enum class ArgKind { kString, kNumber, kBoolean, kObject, kArray, kAny };

struct Arg {
  std::string name;
  ArgKind kind = ArgKind::kAny;
  // Optional arguments may be absent or null; required ones must be present with the kind.
  bool required = true;
};

// Results are ordered JSON so rows keep their column order on the wire.
// Handlers throw (any std::exception) with the exact user-facing text to reject a call.
using Handler = std::function<nlohmann::ordered_json(const nlohmann::json& args)>;
// For operations that store an object as given: its keys arrive in the order sent.
using OrderedHandler = std::function<nlohmann::ordered_json(const nlohmann::ordered_json& args)>;

// Runs after the argument checks and before the handler of every call; throws, as a handler
// does, to refuse the call.
using Guard = std::function<void(const std::string& name, const nlohmann::json& args)>;

// Who the page believes is signed in, as it sent it beside cmd and args ("account": the account's
// id, or null when it shows nobody signed in). Callers that send no such field name nobody.
struct Caller {
  bool named = false;                  // the field was sent
  std::optional<std::string> account;  // its text; nullopt for null
};

// Runs before the argument checks of every call that names an account; throws to refuse it.
using CallerCheck = std::function<void(const std::string& name, const Caller& caller)>;

struct Reply {
  bool ok = false;
  nlohmann::ordered_json value;  // the result when ok
  std::string error;             // the error text otherwise
};

class Dispatcher {
 public:
  // Registers a handler; a second registration of the same name replaces the first.
  void add(std::string name, std::vector<Arg> args, Handler handler);
  void add_ordered(std::string name, std::vector<Arg> args, OrderedHandler handler);
  bool has(const std::string& name) const;
  // Every registered name, in order.
  std::vector<std::string> names() const;
  // The arguments a registered name declares, or nullptr for an unknown name.
  const std::vector<Arg>* args_of(const std::string& name) const;
  // One guard for every call; set before the first call.
  void set_guard(Guard guard) { guard_ = std::move(guard); }
  // One check of the account a call names; set before the first call.
  void set_caller_check(CallerCheck check) { caller_check_ = std::move(check); }

  // Checks the arguments, runs the handler and folds every failure into the reply's text.
  // Safe to call from several threads once registration is over.
  Reply dispatch(const std::string& name, const nlohmann::json& args) const noexcept;
  // The same for arguments as the transports parse them, keys in the order sent.
  Reply dispatch_ordered(const std::string& name,
                         const nlohmann::ordered_json& args) const noexcept;
  // The same for a call that may name the account it acts as (the transports' calls).
  Reply dispatch_ordered(const std::string& name, const nlohmann::ordered_json& args,
                         const Caller& caller) const noexcept;

 private:
  struct Entry {
    std::vector<Arg> args;
    Handler handler;  // one of these two is set
    OrderedHandler ordered_handler;
  };
  template <typename Json>
  Reply run(const std::string& name, const Json& args, const Caller* caller) const noexcept;

  std::map<std::string, Entry, std::less<>> entries_;
  Guard guard_;
  CallerCheck caller_check_;
};

}  // namespace ipc
