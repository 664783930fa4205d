#include "host/http_server.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "core/dispatcher.h"
#include "core/log.h"
#include "core/random.h"
#include "host/wire.h"
#include "host/worker_pool.h"

namespace host {
namespace {

using nlohmann::json;

constexpr char kLoopback[] = "127.0.0.1";
constexpr char kJson[] = "application/json";

// Runs the server's connections on the process's worker pool. shutdown() waits for the ones in
// flight, as the library's own pool does.
class PoolQueue : public httplib::TaskQueue {
 public:
  explicit PoolQueue(WorkerPool& pool) : pool_(pool) {}

  void enqueue(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      ++running_;
    }
    pool_.post([this, task = std::move(task)] {
      struct Done {
        PoolQueue* queue;
        ~Done() {
          {
            std::lock_guard lock(queue->mutex_);
            --queue->running_;
          }
          queue->idle_.notify_all();
        }
      } done{this};
      task();
    });
  }

  void shutdown() override {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
  }

 private:
  WorkerPool& pool_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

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

// SO_REUSEADDR only: the library's default adds SO_REUSEPORT, which would let a second ploverly
// share the port with the first instead of moving to a free one. Close-on-exec keeps the socket
// out of programs started from here.
void socket_options(socket_t socket) {
  int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  fcntl(socket, F_SETFD, fcntl(socket, F_GETFD) | FD_CLOEXEC);
}

void send_error(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(wire::dump({{"error", text}}), kJson);
}

}  // namespace

struct LoopbackServer::Impl {
  Impl(const ipc::Dispatcher& d, resources::Table t, std::string secret)
      : dispatcher(d), table(t), token(std::move(secret)) {}

  const ipc::Dispatcher& dispatcher;
  resources::Table table;
  std::string token;
  httplib::Server server;
  int port = 0;

  // Null when the request may reach the dispatcher, otherwise why not.
  const char* refusal(const httplib::Request& req) const {
    if (req.get_header_value_count("Host") != 1) return "missing Host";
    if (!names_this_server(req.get_header_value("Host"), port)) return "wrong Host";
    if (std::size_t origins = req.get_header_value_count("Origin"); origins > 0) {
      std::string origin = req.get_header_value("Origin");
      if (origins > 1 || !origin.starts_with("http://") ||
          !names_this_server(origin.substr(7), port)) {
        return "wrong Origin";
      }
    }
    if (req.get_header_value_count("X-Ploverly-Token") != 1 ||
        !core::constant_time_equal(req.get_header_value("X-Ploverly-Token"), token)) {
      return "missing or wrong X-Ploverly-Token";
    }
    return nullptr;
  }

  void serve_call(httplib::Response& res, const httplib::ContentReader& reader) const {
    // Read here rather than by the library, so the limit holds for chunked bodies too.
    std::string text;
    bool too_large = false;
    bool complete = reader([&](const char* data, std::size_t size) {
      if (text.size() + size > kMaxRequestBody) {
        too_large = true;
        return false;
      }
      text.append(data, size);
      return true;
    });
    if (too_large || res.status == 413) {
      send_error(res, 413, "request body too large: the limit is 8 MiB");
      res.set_header("Connection", "close");
      return;
    }
    if (!complete) {
      send_error(res, 400, "malformed request: the body could not be read");
      res.set_header("Connection", "close");
      return;
    }
    json body = json::parse(text, nullptr, false);
    if (body.is_discarded()) {
      return send_error(res, 400, "malformed request: the body is not valid JSON");
    }
    if (!body.is_object() || !body.contains("cmd") || !body["cmd"].is_string()) {
      return send_error(res, 400,
                        "malformed request: expected {\"cmd\": string, \"args\": object}");
    }
    json args = body.value("args", json(nullptr));
    ipc::Reply reply = dispatcher.dispatch(body["cmd"].get<std::string>(), args);
    if (!reply.ok) return send_error(res, 400, reply.error);
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    answer["result"] = std::move(reply.value);
    res.set_content(wire::dump(answer), kJson);
  }

  void serve_resource(const httplib::Request& req, httplib::Response& res) const {
    // The raw target, not the library's decoded path: lookup() decodes exactly once.
    std::string_view target = req.target;
    target = target.substr(0, target.find_first_of("?#"));
    const resources::Resource* resource = resources::lookup(table, target);
    if (!resource) {
      res.status = 404;
      res.set_content("asset not found: " + std::string(target), "text/plain; charset=utf-8");
      return;
    }
    // Clients that take Brotli get the embedded bytes as they are; others get them decoded.
    // A sized content provider (unlike set_content) keeps the library from compressing the
    // body again on every request, which costs seconds for the script bundle.
    std::string_view body = resource->brotli;
    std::shared_ptr<const std::string> decoded;
    if (accepts_brotli(req.get_header_value("Accept-Encoding"))) {
      res.set_header("Content-Encoding", "br");
    } else {
      decoded = std::make_shared<const std::string>(resources::decompress(resource->brotli));
      body = *decoded;
    }
    res.set_header("Vary", "Accept-Encoding");
    res.set_content_provider(
        body.size(), std::string(resource->media_type),
        [body, decoded](size_t offset, size_t length, httplib::DataSink& sink) {
          return sink.write(body.data() + offset, length);
        });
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
    : impl_(std::make_unique<Impl>(dispatcher, table, std::move(token))) {
  Impl& impl = *impl_;
  httplib::Server& server = impl.server;
  if (pool) {
    // The library owns what this returns and deletes it when listening ends.
    server.new_task_queue = [pool] { return std::make_unique<PoolQueue>(*pool).release(); };
  }
  server.set_socket_options(socket_options);
  server.set_tcp_nodelay(true);
  server.set_keep_alive_max_count(1000);
  server.set_payload_max_length(kMaxRequestBody);

  // Runs before the body is read, so a refused caller cannot make us buffer anything.
  server.set_pre_routing_handler([&impl](const httplib::Request& req, httplib::Response& res) {
    if (req.path != "/ipc") return httplib::Server::HandlerResponse::Unhandled;
    if (const char* reason = impl.refusal(req)) {
      send_error(res, 403, std::string("forbidden: ") + reason);
      res.set_header("Connection", "close");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Post("/ipc",
              [&impl](const httplib::Request&, httplib::Response& res,
                      const httplib::ContentReader& reader) { impl.serve_call(res, reader); });
  server.Get(".*", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.serve_resource(req, res);
  });
  // No preflight is ever approved: the page is same-origin and needs none.
  server.Options(".*", [](const httplib::Request&, httplib::Response& res) {
    send_error(res, 405, "method not allowed");
  });
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&,
                                                                   httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    switch (res.status) {
      case 413:
        send_error(res, 413, "request body too large: the limit is 8 MiB");
        break;
      case 404:
        send_error(res, 404, "not found");
        break;
      default:
        send_error(res, res.status, "request refused (HTTP " + std::to_string(res.status) + ")");
    }
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        std::string text = "internal error";
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          text = e.what();
        } catch (...) {
        }
        logging::error("request failed: " + text);
        send_error(res, 500, text);
      });
}

LoopbackServer::~LoopbackServer() { stop(); }

int LoopbackServer::bind(int port, bool fallback) {
  httplib::Server& server = impl_->server;
  if (port != 0 && server.bind_to_port(kLoopback, port)) {
    port_ = port;
  } else {
    if (port != 0 && !fallback) {
      throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) +
                               ": the port is in use or not allowed");
    }
    int any = server.bind_to_any_port(kLoopback);
    if (any <= 0) throw std::runtime_error("cannot listen on any port of 127.0.0.1");
    if (port != 0) {
      logging::warn("port " + std::to_string(port) + " is in use; listening on port " +
                    std::to_string(any) +
                    " instead (the browser keeps separate local storage for each port)");
    }
    port_ = any;
  }
  impl_->port = port_;
  return port_;
}

bool LoopbackServer::listen() { return impl_->server.listen_after_bind(); }

void LoopbackServer::stop() { impl_->server.stop(); }

bool LoopbackServer::is_running() const { return impl_->server.is_running(); }

std::string LoopbackServer::launch_url() const {
  return "http://" + std::string(kLoopback) + ":" + std::to_string(port_) +
         "/#token=" + impl_->token;
}

}  // namespace host
