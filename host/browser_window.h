// Shows the interface in a browser: the launch page, which carries the launch secret, is handed
// over as a file so the secret never appears on a command line.
#pragma once

#include <filesystem>
#include <functional>

namespace host {

// Linux: the desktop's default browser (xdg-open). Windows: Edge in its application mode (no
// tabs, no address bar) with a profile of its own under `data_dir`, or the default browser when
// Edge is missing. `closed` runs when the person closes that window, where the platform can
// tell. Throws std::runtime_error when no browser starts.
void open_browser_window(const std::filesystem::path& launch_page,
                         const std::filesystem::path& data_dir, std::function<void()> closed);

}  // namespace host
