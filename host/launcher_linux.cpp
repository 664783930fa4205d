/*
 * Starts an external program from an argument list without waiting for it to finish: the returned
 * callable spawns it with its own descriptor and signal setup, throws if the spawn fails, and
 * otherwise leaves a detached thread to collect the exit status.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "host/opener_service.h"

extern char** environ;

namespace host {

const char kDesktopOpener[] = "xdg-open";

Launcher system_launcher() {
  return [](const std::vector<std::string>& argv) {
    if (argv.empty()) throw std::runtime_error("nothing to launch");
    std::vector<char*> pointers;
    for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
    // The argument array must end in a null pointer; the entries before it only borrow argv's
    // strings.
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Closes descriptors 3 and up, in the child only; stderr stays shared with this process.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The child starts with default signal handling and nothing blocked, whatever this
    // process has arranged for its own signals.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int status =
        posix_spawnp(&pid, argv[0].c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number instead of setting errno, hence strerror(status).
    if (status != 0) {
      throw std::runtime_error("failed to start " + argv[0] + ": " + std::strerror(status));
    }
    // Reap it in the background so it never lingers as a zombie.
    std::thread([pid] {
      int ignored = 0;
      // Only an interrupted wait is retried; any other failure ends the thread.
      while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  };
}

}  // namespace host
