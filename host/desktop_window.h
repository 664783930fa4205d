// Desktop mode: one GTK window whose WebKit web view shows the embedded interface through the
// "ploverly://" scheme and carries the page's calls to the dispatcher.
//
// Page side: a script injected at document start defines
//   window.__ploverlyIpc.invoke(cmd, args) -> Promise (rejects with the error text)
// and posts {id, cmd, args} as JSON text to the script-message handler "ploverly". Each call is
// dispatched on the worker pool; its answer goes back on the GTK main thread as
// window.__ploverlyResolve(id, ok, value-or-error-text). Every call is answered, unknown
// names included.
#pragma once

#include <filesystem>
#include <memory>

#include "host/resources.h"

namespace ipc {
class Dispatcher;
}

namespace host {

class WorkerPool;

struct DesktopOptions {
  std::filesystem::path storage_dir;  // the web view's persistent storage (local storage)
  // Exit once the page has loaded and its first call was answered, printing what was seen
  // (status 0 when local storage worked too); used by the headless smoke test.
  bool smoke = false;
};

class DesktopWindow {
 public:
  DesktopWindow(const ipc::Dispatcher& dispatcher, WorkerPool& pool, resources::Table table,
                DesktopOptions options);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;
  DesktopWindow(DesktopWindow&&) = delete;
  DesktopWindow& operator=(DesktopWindow&&) = delete;

  // Connects GTK to the display DISPLAY or WAYLAND_DISPLAY names; false when none answers. Call
  // it on the thread that will call run().
  static bool open_display();

  // Opens the window, loads the entry page and runs the event loop until the window closes.
  // Returns the process's exit status; throws std::runtime_error when no window can be made.
  int run();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
