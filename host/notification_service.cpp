/*
 * Answers the page's notification operations on the dispatcher. Those that show something turn the
 * page's JSON into Notification values and hand them to the injected notifier; the rest return a
 * constant fixed at registration. A bad option or a refusal by the notifier leaves the handler as
 * an exception.
 */
#include "host/notification_service.h"

#include <stdexcept>

#include "core/dispatcher.h"

namespace host {
namespace {

using ipc::ArgKind;
using nlohmann::json;

// Only the title is required, and an empty string passes as one. Null counts as absent, so
// {"title": "Hi", "body": null} gives "Hi" with an empty body and icon, while a number in any of
// the three throws.
Notification from_options(const json& options) {
  if (!options.is_object()) throw std::runtime_error("notification options must be an object");
  auto text = [&](const char* name, bool required) -> std::string {
    auto found = options.find(name);
    if (found == options.end() || found->is_null()) {
      if (required) throw std::runtime_error(std::string("notification ") + name + " is missing");
      return {};
    }
    if (!found->is_string()) {
      throw std::runtime_error(std::string("notification ") + name + " must be a string");
    }
    return found->get<std::string>();
  };
  return {text("title", true), text("body", false), text("icon", false)};
}

}  // namespace

void register_notification_service(ipc::Dispatcher& dispatcher, Notifier notifier) {
  const std::string prefix = "plugin:notification|";
  // The handler keeps its own copy of the answer, since this lambda and its arguments are gone
  // when calls arrive.
  auto fixed = [&](const char* operation, json answer) {
    dispatcher.add(prefix + operation, {}, [answer](const json&) { return answer; });
  };
  fixed("is_permission_granted", true);
  fixed("request_permission", "granted");
  fixed("check_permissions", "granted");
  fixed("permission_state", "granted");

  auto show = [notifier](const json& args) {
    notifier(from_options(args.at("options")));
    return json(nullptr);
  };
  dispatcher.add(prefix + "notify", {{"options", ArgKind::kObject}}, show);
  dispatcher.add(prefix + "show", {{"options", ArgKind::kObject}}, show);
  dispatcher.add(prefix + "batch", {{"notifications", ArgKind::kArray}},
                 [notifier](const json& args) {
                   // Checked up front so a bad entry shows none rather than some.
                   std::vector<Notification> all;
                   for (const json& options : args.at("notifications")) {
                     all.push_back(from_options(options));
                   }
                   // A throw here stops the batch: if the second of three is refused, the first
                   // stays shown and the third is not tried.
                   for (const Notification& notification : all) notifier(notification);
                   return json(nullptr);
                 });

  // Nothing is scheduled, grouped or tracked on this platform: the lists are empty and the
  // bookkeeping operations have nothing to do.
  fixed("cancel", nullptr);
  fixed("get_pending", json::array());
  fixed("get_active", json::array());
  fixed("remove_active", nullptr);
  fixed("register_action_types", nullptr);
  fixed("register_listener", nullptr);
  fixed("create_channel", nullptr);
  fixed("delete_channel", nullptr);
  fixed("list_channels", json::array());
}

}  // namespace host
