#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "host/stop_signal.h"

namespace host {
namespace {

int stop_pipe[2] = {-1, -1};

void on_stop_signal(int) { request_stop(); }

}  // namespace

// Libraries start threads of their own before main() runs, so the signals are caught by a
// handler (any thread may take them) that wakes the waiter through a pipe.
void catch_stop_signals() {
  if (pipe2(stop_pipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe");
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void wait_for_stop() {
  char byte = 0;
  while (read(stop_pipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
}

void request_stop() {
  char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(stop_pipe[1], &byte, 1);
}

}  // namespace host
