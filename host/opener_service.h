// "plugin:opener|open_url" and "plugin:opener|reveal_item_in_dir": hand a link or a folder to the
// desktop's default handler. Nothing the page sends reaches a shell: the handler is started with
// an argument vector, and only http, https, mailto and tel links are accepted.
#pragma once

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

// posix_spawnp; the child gets no inherited descriptors beyond stdin/stderr (so a browser it
// starts cannot keep the loopback port open) and its stdout goes to /dev/null, keeping ours
// to the launch line.
Launcher system_launcher();

// True for http:, https:, mailto: and tel: (scheme case-insensitive) without control characters.
bool is_openable_url(std::string_view url);

void register_opener_service(ipc::Dispatcher& dispatcher, Launcher launcher);

}  // namespace host
