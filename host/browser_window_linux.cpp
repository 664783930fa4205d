#include "host/browser_window.h"
#include "host/opener_service.h"

namespace host {

// The browser is the person's own; closing a tab says nothing about stopping.
void open_browser_window(const std::filesystem::path& launch_page, const std::filesystem::path&,
                         std::function<void()>) {
  system_launcher()({kDesktopOpener, launch_page.string()});
}

}  // namespace host
