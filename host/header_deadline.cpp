/*
 * A background thread wakes periodically and shuts down sockets that have waited too long for
 * request headers. The other methods, called as a connection changes state, update its entry in a
 * map that one mutex guards. Time spent answering a request is not counted.
 */
#include "host/header_deadline.h"

#include <algorithm>

#include "host/listen_socket.h"

namespace host {

HeaderDeadline::HeaderDeadline(std::chrono::milliseconds limit)
    : limit_(limit), thread_([this] { run(); }) {}

HeaderDeadline::~HeaderDeadline() {
  {
    // Setting the flag under the mutex keeps run() from missing the wake-up between its check and
    // its wait.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void HeaderDeadline::opened(const void* connection, int fd) {
  std::lock_guard lock(mutex_);
  watches_[connection] = Watch{fd, true, std::chrono::steady_clock::now()};
}

void HeaderDeadline::headers_received(const void* connection) {
  std::lock_guard lock(mutex_);
  if (auto found = watches_.find(connection); found != watches_.end())
    found->second.waiting = false;
}

void HeaderDeadline::request_ended(const void* connection) {
  std::lock_guard lock(mutex_);
  if (auto found = watches_.find(connection); found != watches_.end()) {
    found->second.waiting = true;
    found->second.since = std::chrono::steady_clock::now();
  }
}

void HeaderDeadline::closed(const void* connection) {
  std::lock_guard lock(mutex_);
  watches_.erase(connection);
}

void HeaderDeadline::run() {
  // A limit of 8000 ms is checked every 1000 ms, one of 200 ms every 50 ms, so a shutdown can come
  // about one period late.
  const auto period = std::max(limit_ / 8, std::chrono::milliseconds(50));
  std::unique_lock lock(mutex_);
  while (!changed_.wait_for(lock, period, [this] { return stopping_; })) {
    const auto now = std::chrono::steady_clock::now();
    for (auto& [connection, watch] : watches_) {
      // Shutting down, not closing: the library still owns the descriptor, sees the end of the
      // stream and closes the connection itself.
      if (watch.waiting && now - watch.since > limit_ && watch.fd >= 0) {
        shut_down_socket(watch.fd);
        // Marks the entry as handled, so later passes skip it until closed() removes it.
        watch.fd = -1;
      }
    }
  }
}

}  // namespace host
