#include <stdexcept>

#include "host/notification_service.h"

namespace host {

// The interface shows its notifications through the browser's own Notification object in the
// Edge window; nothing reaches the host.
Notifier desktop_notifier() {
  return [](const Notification&) {
    throw std::runtime_error("notifications are shown by the window on this platform");
  };
}

}  // namespace host
