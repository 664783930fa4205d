// "plugin:notification|..." operations. On the desktop permission is granted outright; showing
// goes through the injected notifier, so tests never pop up real notifications.
#pragma once

#include <functional>
#include <string>

namespace ipc {
class Dispatcher;
}

namespace host {

struct Notification {
  std::string title;
  std::string body;
  std::string icon;
};

// Shows one notification; throws with the reason when the desktop refuses.
using Notifier = std::function<void(const Notification&)>;

// Desktop notifications through libnotify (the session's notification daemon) on Linux; on
// Windows the window shows them itself and this refuses.
Notifier desktop_notifier();

void register_notification_service(ipc::Dispatcher& dispatcher, Notifier notifier);

}  // namespace host
