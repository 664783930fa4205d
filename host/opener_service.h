// "plugin:opener|open_url" and "plugin:opener|reveal_item_in_dir": hand a link or a folder to the
// desktop's default handler. Nothing the page sends reaches a shell: the handler is started with
// an argument vector, and only http, https, mailto and tel links are accepted.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ipc {
class Dispatcher;
}

namespace host {

// Starts argv[0] (looked up on PATH) with the rest as its arguments, without waiting for it.
// Throws with the reason when it cannot be started.
using Launcher = std::function<void(const std::vector<std::string>& argv)>;

// posix_spawnp on Linux; the child gets no inherited descriptors beyond stdin/stderr (so a
// browser it starts cannot keep the loopback port open) and its stdout goes to /dev/null,
// keeping ours to the launch line. On Windows, CreateProcess with nothing inherited, and
// kDesktopOpener goes to the shell's default handler (ShellExecute).
Launcher system_launcher();

// The desktop's handler for links and folders, as argv[0] of a launch: "xdg-open" on Linux.
extern const char kDesktopOpener[];

// True for http:, https:, mailto: and tel: (scheme case-insensitive) without control characters.
bool is_openable_url(std::string_view url);

// Writes a page that forwards the browser to `url` as `<folder>/launch-<port>.html`, the folder
// and the file for the owner only, and returns its path. The
// browser is given this file rather than the URL: a command line is readable by every local
// account, and the URL carries the launch secret. Throws std::runtime_error when it cannot.
std::filesystem::path write_launch_page(const std::filesystem::path& folder, int port,
                                        std::string_view url);

// Removes the launch pages in `folder` that a run killed before it could remove its own left
// behind: those whose port nothing listens on any more. A live run's page stays.
void remove_stale_launch_pages(const std::filesystem::path& folder);

void register_opener_service(ipc::Dispatcher& dispatcher, Launcher launcher);

}  // namespace host
