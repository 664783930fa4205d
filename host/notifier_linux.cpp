/*
 * Shows each notification through libnotify, which is started by the first one rather than at
 * program start. Failures come out as exceptions that carry the library's reason.
 */
#include <libnotify/notify.h>

#include <memory>
#include <mutex>
#include <stdexcept>

#include "host/config.h"
#include "host/notification_service.h"

namespace host {

Notifier desktop_notifier() {
  return [](const Notification& notification) {
    // libnotify keeps process-wide state; one caller at a time.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // Checked on every call, so a failed start is tried again by the next notification.
    if (!notify_is_initted() && !notify_init(config::kProductName)) {
      throw std::runtime_error("notifications are not available");
    }
    struct Unref {
      void operator()(NotifyNotification* object) const { g_object_unref(object); }
    };
    // An empty body or icon is passed as null, meaning none. The deleter drops the object on the
    // throwing path too.
    std::unique_ptr<NotifyNotification, Unref> shown(notify_notification_new(
        notification.title.c_str(), notification.body.empty() ? nullptr : notification.body.c_str(),
        notification.icon.empty() ? nullptr : notification.icon.c_str()));
    GError* error = nullptr;
    if (!notify_notification_show(shown.get(), &error)) {
      std::string reason = error ? error->message : "unknown error";
      // The message belongs to the error, so it is copied into the reason before this frees it.
      if (error) g_error_free(error);
      throw std::runtime_error("failed to show the notification: " + reason);
    }
  };
}

}  // namespace host
