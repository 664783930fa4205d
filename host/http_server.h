// Browser mode: the interface and the call channel over HTTP on the loopback interface.
//
//   GET  <any path>        embedded resource by the lookup rules (routes of the interface fall
//                          back to the entry page)
//   POST /ipc              {"cmd": name, "args": {...}} -> 200 {"result": value}
//                                                       or 400 {"error": text}
//   POST /ipc/session      trades the launch secret (X-Ploverly-Token), once, for the session
//                          secret: {"active": true, "session": secret}
//   GET  /ipc/session      {"active": bool}: whether X-Ploverly-Token holds the session secret
//
// Any other program on the machine can reach a loopback port, so every request must name this
// server in Host (which defeats DNS rebinding), and /ipc answers only requests that carry the
// session secret in X-Ploverly-Token, or the launch secret until it has been traded. Cookies
// are never taken: browsers send them to every port of 127.0.0.1.
// Everything else gets 403 before the dispatcher sees it. No CORS headers are ever sent.
//
// Sockets are read by the HTTP library's own event loop; calls run on a worker pool, so a slow
// or stuck client never holds a thread that another call needs.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "host/resources.h"

namespace ipc {
class Dispatcher;
}

namespace host {

class WorkerPool;

// A real call is a few kilobytes; file imports never travel through /ipc.
inline constexpr std::size_t kMaxRequestBody = 1024 * 1024;
// All call bodies being received or handled at once; more waits are refused with 503.
inline constexpr std::size_t kMaxBodiesInFlight = 16 * 1024 * 1024;

// True when `authority` (a Host header, or an Origin after its "http://") names this server:
// 127.0.0.1 or localhost with `port`, or without a port when it is 80, which browsers omit.
bool names_this_server(std::string_view authority, int port);

class LoopbackServer {
 public:
  // Calls run on `pool`; null gives the server a small pool of its own. The dispatcher, table
  // and pool must outlive the server.
  LoopbackServer(const ipc::Dispatcher& dispatcher, resources::Table table, std::string token,
                 WorkerPool* pool = nullptr);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Binds 127.0.0.1:`port` (0 = any free port). With `fallback`, a port already in use gives way
  // to a free one and a warning is logged. Returns the bound port; throws when nothing binds.
  int bind(int port, bool fallback);
  // Serves until stop(). Returns false when the server failed rather than being stopped.
  bool listen();
  // Safe from any thread, and before listen() has started.
  void stop();
  bool is_running() const;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>/#token=<secret>": the fragment never leaves the browser.
  std::string launch_url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace host
