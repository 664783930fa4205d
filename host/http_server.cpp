#include "host/http_server.h"

#if defined(__linux__)
#include <malloc.h>
#endif
#include <microhttpd.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <variant>
#include <vector>

#include "core/call_body.h"
#include "core/dispatcher.h"
#include "core/log.h"
#include "core/random.h"
#include "host/header_deadline.h"
#include "host/listen_socket.h"
#include "host/wire.h"
#include "host/worker_pool.h"

namespace host {
namespace {

using nlohmann::json;

constexpr char kLoopback[] = "127.0.0.1";
constexpr char kJson[] = "application/json";
constexpr char kText[] = "text/plain; charset=utf-8";
constexpr char kCallPath[] = "/ipc";
constexpr char kSessionPath[] = "/ipc/session";
constexpr char kTokenHeader[] = "X-Ploverly-Token";
constexpr std::size_t kSecretBytes = 32;
constexpr std::size_t kOwnPoolThreads = 4;

// Event-driven, so these cost a socket each rather than a thread; a client idle this long is
// dropped whether it is in its headers, its body or between requests.
constexpr unsigned kConnectionTimeoutSeconds = 10;
// A request's headers, however slowly they trickle, must be complete this soon after the
// connection opened or the previous answer went out.
constexpr std::chrono::seconds kHeaderDeadline{5};
// Enough that a crowd of idle or slow local clients leaves room for the page's own calls.
constexpr unsigned kMaxConnections = 1000;
// Per connection, for the request line and headers (bodies are handed over as they arrive).
constexpr std::size_t kConnectionMemory = 64 * 1024;
constexpr int kListenBacklog = 64;

// True when an Accept-Encoding header lists "br" without refusing it ("br;q=0").
bool accepts_brotli(std::string_view header) {
  while (!header.empty()) {
    std::size_t comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    std::size_t semicolon = item.find(';');
    std::string_view coding = item.substr(0, semicolon);
    std::string_view params =
        semicolon == std::string_view::npos ? std::string_view() : item.substr(semicolon + 1);
    auto trim = [](std::string_view text) {
      while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
      while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
      return text;
    };
    if (trim(coding) != "br") continue;
    params = trim(params);
    return !(params == "q=0" || params == "q=0.0" || params == "q=0.00" || params == "q=0.000");
  }
  return false;
}

// Every value a header has, in order (the library's lookup only gives the first).
std::vector<std::string> header_values(MHD_Connection* connection, const char* name) {
  struct Search {
    const char* name;
    std::vector<std::string> values;
  } search{name, {}};
  MHD_get_connection_values(
      connection, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
        auto* s = static_cast<Search*>(cls);
        if (key && strcasecmp(key, s->name) == 0) s->values.emplace_back(value ? value : "");
        return MHD_YES;
      },
      &search);
  return std::move(search.values);
}

std::string single_header(MHD_Connection* connection, const char* name, std::size_t* count) {
  std::vector<std::string> values = header_values(connection, name);
  *count = values.size();
  return values.empty() ? std::string() : values.front();
}

struct ResponseDeleter {
  void operator()(MHD_Response* response) const { MHD_destroy_response(response); }
};
using ResponsePtr = std::unique_ptr<MHD_Response, ResponseDeleter>;

struct Answer {
  unsigned status = 200;
  std::string body;
  std::string_view content_type = kJson;
  std::string_view cache = "no-store";
  bool close = false;
};

Answer error_answer(unsigned status, const std::string& text, bool close = false) {
  Answer answer;
  answer.status = status;
  answer.body = wire::dump({{"error", text}});
  answer.close = close;
  return answer;
}

void add_common_headers(MHD_Response* response, std::string_view cache) {
  MHD_add_response_header(response, "Content-Security-Policy", resources::kContentSecurityPolicy);
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
  MHD_add_response_header(response, "Cache-Control", std::string(cache).c_str());
}

MHD_Result queue(MHD_Connection* connection, const Answer& answer) {
  ResponsePtr response(MHD_create_response_from_buffer(
      answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY));
  if (!response) return MHD_NO;
  MHD_add_response_header(response.get(), "Content-Type", std::string(answer.content_type).c_str());
  add_common_headers(response.get(), answer.cache);
  // A refusal that comes before the body was read must not leave the rest of that body to be
  // taken for the next request.
  if (answer.close) MHD_add_response_header(response.get(), "Connection", "close");
  return MHD_queue_response(connection, answer.status, response.get());
}

// Keeps the raw path: resources::lookup decodes exactly once, and the call paths need none.
std::size_t keep_escapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

// One call from arrival to answer. Lives in the library's per-request slot.
// A finished call whose body was at least this large gives freed memory back (malloc_trim).
constexpr std::size_t kTrimAfterBodyBytes = 256 * 1024;

struct Exchange {
  enum class Phase { kReceiving, kRunning, kAnswered };
  Phase phase = Phase::kReceiving;
  std::size_t expected = 0;  // bytes reserved from the in-flight budget
  std::string body;
  ipc::Reply reply;
  unsigned refusal_status = 400;  // for a body that never became a call
  std::atomic<std::size_t>* budget = nullptr;

  ~Exchange() {
    if (budget) budget->fetch_sub(expected);
  }
};

}  // namespace

struct LoopbackServer::Impl {
  Impl(const ipc::Dispatcher& d, resources::Table t, std::string secret, WorkerPool* p)
      : dispatcher(d),
        table(t),
        token(std::move(secret)),
        session(core::random_hex(kSecretBytes)),
        pool(p) {
    if (!pool) {
      own_pool = std::make_unique<WorkerPool>(kOwnPoolThreads);
      pool = own_pool.get();
    }
  }

  ~Impl() {
    if (listen_socket >= 0 && !daemon_took_socket) close_socket(listen_socket);
  }

  const ipc::Dispatcher& dispatcher;
  resources::Table table;
  std::string token;
  std::string session;  // what the page sends once the launch secret is spent
  std::atomic<bool> launch_spent{false};
  WorkerPool* pool;
  std::unique_ptr<WorkerPool> own_pool;
  SocketHandle listen_socket = -1;
  bool daemon_took_socket = false;
  int port = 0;

  std::mutex mutex;
  std::condition_variable changed;
  bool stop_requested = false;    // guarded by mutex
  std::size_t calls_running = 0;  // guarded by mutex
  std::atomic<bool> running{false};
  std::atomic<std::size_t> bodies_in_flight{0};
  std::unique_ptr<HeaderDeadline> deadline;  // while the daemon runs

  const char* wrong_origin(MHD_Connection* connection) const {
    std::size_t origins = 0;
    std::string origin = single_header(connection, "Origin", &origins);
    if (origins == 0) return nullptr;
    if (origins > 1 || !origin.starts_with("http://") ||
        !names_this_server(std::string_view(origin).substr(7), port)) {
      return "wrong Origin";
    }
    return nullptr;
  }

  enum class Secret { kNone, kLaunch, kSession };

  // Which secret X-Ploverly-Token carries. The launch secret counts only until it is traded.
  Secret secret_of(MHD_Connection* connection) const {
    std::size_t count = 0;
    std::string given = single_header(connection, kTokenHeader, &count);
    if (count != 1) return Secret::kNone;
    if (core::constant_time_equal(given, session)) return Secret::kSession;
    if (core::constant_time_equal(given, token) && !launch_spent) return Secret::kLaunch;
    return Secret::kNone;
  }

  // Null when the call may reach the dispatcher, otherwise why not. No cookie is ever taken:
  // browsers send a 127.0.0.1 cookie to every port, so any local server would receive it.
  const char* call_refusal(MHD_Connection* connection) const {
    if (const char* reason = wrong_origin(connection)) return reason;
    if (secret_of(connection) != Secret::kNone) return nullptr;
    return "missing or wrong X-Ploverly-Token";
  }

  MHD_Result send_resource(MHD_Connection* connection, const char* url) const {
    std::string_view target = url;
    target = target.substr(0, target.find('#'));
    const resources::Resource* resource = resources::lookup(table, target);
    if (!resource) {
      Answer missing;
      missing.status = 404;
      missing.body = "asset not found: " + std::string(target);
      missing.content_type = kText;
      return queue(connection, missing);
    }
    // Clients that take Brotli get the embedded bytes as they are; others get them decoded.
    // No Range support: every answer is the whole resource.
    const char* accept =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Accept-Encoding");
    bool brotli = accepts_brotli(accept ? accept : "");
    ResponsePtr response;
    if (brotli) {
      response.reset(MHD_create_response_from_buffer(resource->brotli.size(),
                                                     const_cast<char*>(resource->brotli.data()),
                                                     MHD_RESPMEM_PERSISTENT));
    } else {
      std::string decoded = resources::decompress(resource->brotli);
      response.reset(
          MHD_create_response_from_buffer(decoded.size(), decoded.data(), MHD_RESPMEM_MUST_COPY));
    }
    if (!response) return MHD_NO;
    if (brotli) MHD_add_response_header(response.get(), "Content-Encoding", "br");
    MHD_add_response_header(response.get(), "Vary", "Accept-Encoding");
    MHD_add_response_header(response.get(), "Content-Type",
                            std::string(resource->media_type).c_str());
    add_common_headers(response.get(), resources::cache_control_for(*resource));
    return MHD_queue_response(connection, MHD_HTTP_OK, response.get());
  }

  // GET: whether the secret sent is this server's session. POST: trades the launch secret,
  // once, for the session secret, which the page keeps in storage scoped to this origin (the
  // port included) and sends with every call. A launch address seen later (a leftover launch
  // page, a terminal's scroll-back) then opens nothing.
  Answer session_answer(MHD_Connection* connection, bool exchange) {
    if (const char* reason = wrong_origin(connection)) {
      return error_answer(403, std::string("forbidden: ") + reason, true);
    }
    Secret secret = secret_of(connection);
    Answer answer;
    if (!exchange) {
      answer.body = wire::dump({{"active", secret == Secret::kSession}});
      return answer;
    }
    bool unspent = false;
    if (secret != Secret::kLaunch || !launch_spent.compare_exchange_strong(unspent, true)) {
      return error_answer(
          403, "forbidden: missing, wrong or already used launch secret in X-Ploverly-Token", true);
    }
    answer.body = wire::dump({{"active", true}, {"session", session}});
    return answer;
  }

  // False when the server is stopping: the connection then cannot wait for a worker.
  bool run_call(MHD_Connection* connection, Exchange* exchange) {
    {
      std::lock_guard lock(mutex);
      if (stop_requested) return false;
      ++calls_running;
    }
    MHD_suspend_connection(connection);
    pool->post([this, connection, exchange] {
      auto parsed = ipc::parse_call(exchange->body);
      exchange->body = std::string();
      if (auto* error = std::get_if<std::string>(&parsed)) {
        exchange->reply = {false, nullptr, *error};
        if (error->starts_with("request body too large")) exchange->refusal_status = 413;
        if (error->starts_with("the host is busy")) exchange->refusal_status = 503;
      } else {
        ipc::Call& call = std::get<ipc::Call>(parsed);
        const auto started = std::chrono::steady_clock::now();
        exchange->reply = dispatcher.dispatch_ordered(call.cmd, call.args, call.caller);
        // PLOVERLY_LOG=debug: which call a slow screen waits for.
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - started;
        logging::debug("call " + call.cmd + " " + std::to_string(took.count()) + " ms");
      }
      // The parsed values go before the answer is sent, not when the connection closes.
      parsed = std::string();
      exchange->phase = Exchange::Phase::kAnswered;
      std::lock_guard lock(mutex);
      MHD_resume_connection(connection);
      --calls_running;
      changed.notify_all();
    });
    return true;
  }

  static Answer reply_answer(const Exchange& exchange) {
    const ipc::Reply& reply = exchange.reply;
    if (!reply.ok) return error_answer(exchange.refusal_status, reply.error);
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    answer["result"] = reply.value;
    Answer out;
    out.body = wire::dump(answer);
    return out;
  }

  // The first sight of a POST /ipc: refuse, or prepare to receive its body.
  MHD_Result begin_call(MHD_Connection* connection, void** slot) {
    if (const char* reason = call_refusal(connection)) {
      return queue(connection, error_answer(403, std::string("forbidden: ") + reason, true));
    }
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
    std::size_t size = 0;
    if (!length) {
      if (MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Transfer-Encoding")) {
        return queue(
            connection,
            error_answer(411, "length required: send the call with a Content-Length", true));
      }
    } else {
      std::string_view text = length;
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
      if (error != std::errc() || end != text.data() + text.size()) {
        return queue(connection, error_answer(400, "malformed request: bad Content-Length", true));
      }
    }
    if (size > kMaxRequestBody) {
      return queue(connection,
                   error_answer(413, "request body too large: the limit is 1 MiB", true));
    }
    if (stopping() || !reserve(size)) {
      return queue(connection,
                   error_answer(503, "the host is busy: too many calls at once; try again", true));
    }
    auto exchange = std::make_unique<Exchange>();
    exchange->expected = size;
    exchange->budget = &bodies_in_flight;
    exchange->body.reserve(size);
    // The library holds the pointer until request_completed() takes it back.
    *slot = exchange.release();
    return MHD_YES;
  }

  bool reserve(std::size_t size) {
    std::size_t current = bodies_in_flight.load();
    do {
      if (current + size > kMaxBodiesInFlight) return false;
    } while (!bodies_in_flight.compare_exchange_weak(current, current + size));
    return true;
  }

  bool stopping() {
    std::lock_guard lock(mutex);
    return stop_requested;
  }

  MHD_Result handle(MHD_Connection* connection, const char* url, const char* method,
                    const char* upload_data, std::size_t* upload_size, void** slot) {
    if (auto* exchange = static_cast<Exchange*>(*slot)) {
      switch (exchange->phase) {
        case Exchange::Phase::kReceiving:
          if (*upload_size > 0) {
            if (exchange->body.size() + *upload_size > exchange->expected) return MHD_NO;
            exchange->body.append(upload_data, *upload_size);
            *upload_size = 0;
            return MHD_YES;
          }
          exchange->phase = Exchange::Phase::kRunning;
          if (run_call(connection, exchange)) return MHD_YES;
          return queue(connection, error_answer(503, "the host is stopping", true));
        case Exchange::Phase::kRunning:
          return MHD_YES;
        case Exchange::Phase::kAnswered:
          return queue(connection, reply_answer(*exchange));
      }
      return MHD_NO;
    }

    // Two lengths would let this server and another reader of the same bytes disagree on where
    // the request ends.
    std::vector<std::string> lengths = header_values(connection, "Content-Length");
    if (std::adjacent_find(lengths.begin(), lengths.end(), std::not_equal_to<>()) !=
        lengths.end()) {
      return queue(connection,
                   error_answer(400, "malformed request: conflicting Content-Length", true));
    }

    std::size_t hosts = 0;
    std::string host = single_header(connection, "Host", &hosts);
    if (hosts != 1) return queue(connection, error_answer(403, "forbidden: missing Host", true));
    if (!names_this_server(host, port)) {
      return queue(connection, error_answer(403, "forbidden: wrong Host", true));
    }

    std::string_view path = url;
    std::string_view verb = method;
    if (path == kCallPath) {
      if (verb == "POST") return begin_call(connection, slot);
      return queue(connection, error_answer(405, "method not allowed", true));
    }
    if (path == kSessionPath && (verb == "POST" || verb == "GET")) {
      return queue(connection, session_answer(connection, verb == "POST"));
    }
    // No preflight is ever approved: the page is same-origin and needs none.
    if (verb != "GET" && verb != "HEAD") {
      return queue(connection, error_answer(405, "method not allowed", true));
    }
    return send_resource(connection, url);
  }

  static MHD_Result on_request(void* cls, MHD_Connection* connection, const char* url,
                               const char* method, const char*, const char* upload_data,
                               std::size_t* upload_size, void** slot) {
    auto* self = static_cast<Impl*>(cls);
    self->deadline->headers_received(connection);
    try {
      return self->handle(connection, url, method, upload_data, upload_size, slot);
    } catch (const std::exception& e) {
      logging::error(std::string("request failed: ") + e.what());
      return queue(connection, error_answer(500, e.what(), true));
    }
  }

  static void request_completed(void* cls, MHD_Connection* connection, void** slot,
                                MHD_RequestTerminationCode) {
    auto* self = static_cast<Impl*>(cls);
    std::unique_ptr<Exchange> owned(static_cast<Exchange*>(*slot));
    *slot = nullptr;
    const bool large = owned && owned->expected >= kTrimAfterBodyBytes;
    owned.reset();
    self->deadline->request_ended(connection);
    // The body, its parsed values and the answer were spread over the workers' heaps; once the
    // last large body is gone that memory goes back to the system instead of staying resident
    // (five bursts of bodies just under the cap otherwise leave the process three times larger).
#if defined(__linux__)
    if (large && self->bodies_in_flight.load() == 0) malloc_trim(0);
#endif
  }

  static void connection_changed(void* cls, MHD_Connection* connection, void**,
                                 MHD_ConnectionNotificationCode code) {
    HeaderDeadline& deadline = *static_cast<Impl*>(cls)->deadline;
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const MHD_ConnectionInfo* info =
          MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      if (info) deadline.opened(connection, info->connect_fd);
    } else {
      deadline.closed(connection);
    }
  }
};

bool names_this_server(std::string_view authority, int port) {
  for (std::string_view name : {std::string_view(kLoopback), std::string_view("localhost")}) {
    if (!authority.starts_with(name)) continue;
    std::string_view rest = authority.substr(name.size());
    if (rest.empty() ? port == 80 : rest.substr(1) == std::to_string(port) && rest[0] == ':') {
      return true;
    }
  }
  return false;
}

LoopbackServer::LoopbackServer(const ipc::Dispatcher& dispatcher, resources::Table table,
                               std::string token, WorkerPool* pool)
    : impl_(std::make_unique<Impl>(dispatcher, table, std::move(token), pool)) {}

LoopbackServer::~LoopbackServer() { stop(); }

int LoopbackServer::bind(int port, bool fallback) {
  if (impl_->listen_socket >= 0) throw std::logic_error("the server is already bound");
  SocketHandle fd = port != 0 ? bind_loopback(port, kListenBacklog) : -1;
  if (fd >= 0) {
    port_ = port;
  } else {
    if (port != 0 && !fallback) {
      throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) +
                               ": the port is in use or not allowed");
    }
    fd = bind_loopback(0, kListenBacklog);
    if (fd < 0) throw std::runtime_error("cannot listen on any port of 127.0.0.1");
    port_ = local_port(fd);
    if (port != 0) {
      logging::warn("port " + std::to_string(port) + " is in use; listening on port " +
                    std::to_string(port_) +
                    " instead (the browser keeps separate local storage for each port)");
    }
  }
  impl_->listen_socket = fd;
  impl_->port = port_;
  return port_;
}

bool LoopbackServer::listen() {
  Impl& impl = *impl_;
  if (impl.listen_socket < 0) throw std::logic_error("the server is not bound");
  {
    std::lock_guard lock(impl.mutex);
    if (impl.stop_requested) return true;
  }
  impl.daemon_took_socket = true;
  allow_descriptors(kMaxConnections + 256);
  impl.deadline = std::make_unique<HeaderDeadline>(kHeaderDeadline);
  MHD_Daemon* daemon = MHD_start_daemon(
      MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
      &Impl::on_request, &impl, MHD_OPTION_LISTEN_SOCKET,
      static_cast<MHD_socket>(impl.listen_socket), MHD_OPTION_CONNECTION_TIMEOUT,
      kConnectionTimeoutSeconds, MHD_OPTION_CONNECTION_LIMIT, kMaxConnections,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_NOTIFY_COMPLETED,
      &Impl::request_completed, &impl, MHD_OPTION_NOTIFY_CONNECTION, &Impl::connection_changed,
      &impl, MHD_OPTION_UNESCAPE_CALLBACK, &keep_escapes, nullptr, MHD_OPTION_END);
  if (!daemon) {
    impl.deadline.reset();
    impl.daemon_took_socket = false;
    logging::error("the HTTP server could not start");
    return false;
  }
  impl.running = true;
  std::unique_lock lock(impl.mutex);
  impl.changed.wait(lock, [&] { return impl.stop_requested; });
  // Calls in flight resume their connections; the daemon must outlive them.
  impl.changed.wait(lock, [&] { return impl.calls_running == 0; });
  lock.unlock();
  MHD_stop_daemon(daemon);
  impl.deadline.reset();
  impl.listen_socket = -1;
  impl.running = false;
  return true;
}

void LoopbackServer::stop() {
  std::lock_guard lock(impl_->mutex);
  impl_->stop_requested = true;
  impl_->changed.notify_all();
}

bool LoopbackServer::is_running() const { return impl_->running; }

std::string LoopbackServer::launch_url() const {
  return "http://" + std::string(kLoopback) + ":" + std::to_string(port_) +
         "/#token=" + impl_->token;
}

}  // namespace host
