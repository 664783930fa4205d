// Closes connections whose request headers do not arrive in time. The HTTP library's own
// timeout counts only silence, so a client sending a byte now and then would otherwise hold its
// connection, and enough of them every connection the server takes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace host {

class HeaderDeadline {
 public:
  explicit HeaderDeadline(std::chrono::milliseconds limit);
  ~HeaderDeadline();
  HeaderDeadline(const HeaderDeadline&) = delete;
  HeaderDeadline& operator=(const HeaderDeadline&) = delete;

  // A connection (any key unique while it is open) on socket `fd` now waits for headers.
  void opened(const void* connection, int fd);
  // Its headers are in: no deadline until the request has been answered.
  void headers_received(const void* connection);
  // Answered; the next request's headers are awaited from now.
  void request_ended(const void* connection);
  // Must be called before the socket is closed, so a reused descriptor is never touched.
  void closed(const void* connection);

 private:
  struct Watch {
    int fd = -1;
    bool waiting = true;
    std::chrono::steady_clock::time_point since;
  };
  void run();

  const std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::unordered_map<const void*, Watch> watches_;
  std::thread thread_;
};

}  // namespace host
