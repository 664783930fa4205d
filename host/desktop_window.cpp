#include "host/desktop_window.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/call_body.h"
#include "core/dispatcher.h"
#include "core/log.h"
#include "host/config.h"
#include "host/wire.h"
#include "host/worker_pool.h"

namespace host {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr char kScheme[] = "ploverly";
constexpr char kEntryUri[] = "ploverly://app/";
constexpr char kHandlerName[] = "ploverly";
constexpr int kSmokeTimeoutSeconds = 60;  // PLOVERLY_SMOKE_TIMEOUT (seconds) for longer scenarios
// The page process releases its caches and collects garbage as it nears this many MB (WebKit's
// conservative and strict thresholds are fractions of it) instead of growing with every screen
// visited; it is not a hard limit.
constexpr guint kPageMemoryLimitMb = 320;
// WebKit checks against those thresholds every 30 s by default: long enough for a visit to a
// few long lists to stay in memory well after their screens have closed.
constexpr double kPagePressurePollSeconds = 5;
// Once calls have stopped for this long, freed memory goes back to the system: the answers of a
// long list are built on the workers and would otherwise stay in their heaps while nothing runs.
constexpr guint kTrimAfterQuietMs = 2000;

// Defines the page's end of the call channel. Both names are fixed properties, so page code
// cannot swap the resolver and read other calls' answers.
constexpr char kBridgeScript[] = R"js((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.ploverly;
  if (!handler || window.__ploverlyIpc) return;
  const pending = new Map();
  let nextId = 1;
  // `account`: the id of the account the page shows signed in, or null; the host refuses a call
  // whose account is not the session's.
  const invoke = (cmd, args, account) => new Promise((resolve, reject) => {
    const id = nextId++;
    let message;
    try {
      message = JSON.stringify({id, cmd: String(cmd), args: args === undefined ? {} : args,
                                account: typeof account === 'string' ? account : null});
    } catch (error) {
      reject(String((error && error.message) || error));
      return;
    }
    pending.set(id, {resolve, reject});
    handler.postMessage(message);
  });
  const settle = (id, ok, value) => {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (ok) call.resolve(value); else call.reject(value);
  };
  const fixed = (value) => ({value, enumerable: false, configurable: false, writable: false});
  Object.defineProperty(window, '__ploverlyIpc', fixed(Object.freeze({invoke})));
  Object.defineProperty(window, '__ploverlyResolve', fixed(settle));
})();)js";

// Smoke check, run as an async function body once the page has loaded and made its first call.
// Storage: writes a value that stays, so a second run can tell that it outlives the process.
// Channel: an unknown name must be rejected with the dispatcher's text, not dropped.
// Screen: a fresh data folder has nobody signed in, so the interface must end on its sign-in form.
constexpr char kSmokeProbe[] = R"js(
  let screen = 'nothing rendered';
  for (let waited = 0; waited < 10000; waited += 100) {
    if (document.querySelector('form[aria-label="Sign In"]')) {
      screen = 'sign-in form';
      break;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  let storage;
  try {
    const before = localStorage.getItem('ploverly-smoke');
    localStorage.setItem('ploverly-smoke', 'stored');
    storage = localStorage.getItem('ploverly-smoke') !== 'stored' ? 'value lost'
        : before === 'stored' ? 'ok, kept from an earlier run' : 'ok';
  } catch (error) {
    storage = String(error);
  }
  let unknown;
  try {
    await window.__ploverlyIpc.invoke('ploverly-smoke-unknown', {});
    unknown = 'resolved';
  } catch (error) {
    unknown = typeof error === 'string' ? error : 'not a text: ' + String(error);
  }
  return JSON.stringify({storage, unknown, screen});
)js";

template <typename T>
struct GObjectUnref {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GRef = std::unique_ptr<T, GObjectUnref<T>>;

std::string mime_only(std::string_view media_type) {
  return std::string(media_type.substr(0, media_type.find(';')));
}

}  // namespace

struct DesktopWindow::Impl {
  const ipc::Dispatcher& dispatcher;
  WorkerPool& pool;
  resources::Table table;
  DesktopOptions options;

  // Owned references; teardown() releases them, the window first.
  GRef<WebKitWebsiteDataManager> data_manager;
  GRef<WebKitWebContext> context;
  GRef<WebKitUserContentManager> content_manager;
  GRef<WebKitWebView> view;
  GRef<GtkWidget> window;
  GMainLoop* loop = nullptr;

  // Replies posted from workers check this on the main thread, so a reply that arrives after
  // teardown touches nothing.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  bool window_destroyed = false;
  gulong message_handler_id = 0;
  gulong load_handler_id = 0;
  gulong crash_handler_id = 0;
  gulong destroy_handler_id = 0;
  guint interrupt_source = 0;
  guint terminate_source = 0;
  guint smoke_timeout_source = 0;
  guint trim_source = 0;

  int exit_status = 0;
  bool page_loaded = false;
  bool call_answered = false;
  bool smoke_probing = false;
  std::string smoke_scenario;

  Impl(const ipc::Dispatcher& d, WorkerPool& p, resources::Table t, DesktopOptions o)
      : dispatcher(d), pool(p), table(t), options(std::move(o)) {}

  void build();
  void teardown();
  void quit(int status) {
    exit_status = status;
    if (loop) g_main_loop_quit(loop);
  }

  // ---- resources -------------------------------------------------------------------------

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const resources::Resource* resource = resources::lookup(self->table, path ? path : "");
    if (!resource) {
      GError* error =
          g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found: %s", path ? path : "");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    std::string body;
    try {
      body = resources::decompress(resource->brotli);
    } catch (const std::exception& e) {
      GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "%s", e.what());
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    gsize size = body.size();
    GBytes* bytes = g_bytes_new(body.data(), size);
    GRef<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GRef<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(),
                                                mime_only(resource->media_type).c_str());
    // The same policy as in the browser; the response takes ownership of the headers.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy",
                                resources::kContentSecurityPolicy);
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control",
                                std::string(resources::cache_control_for(*resource)).c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  }

  // ---- call channel ----------------------------------------------------------------------

  struct PendingReply {
    std::shared_ptr<bool> alive;
    Impl* impl;
    std::string script;
    std::string command;
  };

  static gboolean deliver_reply(gpointer data) {
    auto* reply = static_cast<PendingReply*>(data);
    if (*reply->alive) reply->impl->answer(reply->script, reply->command);
    return G_SOURCE_REMOVE;
  }

  static void free_reply(gpointer data) {
    std::unique_ptr<PendingReply> owned(static_cast<PendingReply*>(data));
  }

  void answer(const std::string& script, const std::string& command) {
    webkit_web_view_evaluate_javascript(view.get(), script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    if (trim_source) g_source_remove(trim_source);
    trim_source = g_timeout_add(kTrimAfterQuietMs, on_quiet, this);
    if (!call_answered) {
      call_answered = true;
      logging::info("first call answered: " + command);
      if (options.smoke) {
        std::printf("smoke: first call `%s` answered\n", command.c_str());
        std::fflush(stdout);
        smoke_check();
      }
    }
  }

  // Called from workers too, so it reads nothing of `impl`: the pointer is only followed on
  // the main thread, and only while `alive` says the window still exists.
  static void post_reply(std::shared_ptr<bool> alive, Impl* impl, const json& id,
                         const std::string& command, const ipc::Reply& reply) {
    std::string script =
        "window.__ploverlyResolve(" + wire::dump(id) + "," +
        (reply.ok ? "true," + wire::dump(reply.value) : "false," + wire::dump(json(reply.error))) +
        ");";
    auto pending = std::make_unique<PendingReply>(
        PendingReply{std::move(alive), impl, std::move(script), command});
    // Ownership passes to GLib, which calls free_reply whether or not the reply is delivered.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliver_reply, pending.release(),
                               free_reply);
  }

  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer data) {
    static_cast<Impl*>(data)->receive(webkit_javascript_result_get_js_value(result));
  }

  void receive(JSCValue* value) {
    if (!jsc_value_is_string(value)) {
      logging::warn("ignored a call that is not JSON text");
      return;
    }
    gchar* raw = jsc_value_to_string(value);
    const std::string_view text = raw ? raw : "";
    // A body past the depth or size limits has no id to answer, so the call is dropped.
    ipc::ElementReservation reservation;
    auto parsed = ipc::parse_bounded(text, reservation);
    g_free(raw);
    if (auto* error = std::get_if<std::string>(&parsed)) {
      logging::warn("ignored a call: " + *error);
      return;
    }
    const ordered_json& message = std::get<ordered_json>(parsed);
    if (!message.is_object() || !message.contains("id") || !message["id"].is_number_integer()) {
      logging::warn("ignored a call without an id");
      return;
    }
    json id = message["id"];
    if (!message.contains("cmd") || !message["cmd"].is_string()) {
      post_reply(alive, this, id, "?",
                 {false, nullptr, "malformed call: expected {id, cmd, args}"});
      return;
    }
    std::string command = message["cmd"];
    // Only the application's own page may call: a page the view was navigated to elsewhere
    // must not reach the database or the opener.
    const char* uri = webkit_web_view_get_uri(view.get());
    if (!uri || !g_str_has_prefix(uri, kEntryUri)) {
      post_reply(alive, this, id, command,
                 {false, nullptr, "calls are accepted from the application's page only"});
      return;
    }
    auto caller = ipc::caller_of(message);
    if (!caller) {
      post_reply(alive, this, id, command,
                 {false, nullptr, "malformed call: account must be text or null"});
      return;
    }
    // Keys in the order sent; the reservation lasts until the call has run.
    auto args = std::make_shared<std::pair<ordered_json, ipc::ElementReservation>>(
        message.value("args", ordered_json(nullptr)), std::move(reservation));
    pool.post([&dispatcher = dispatcher, alive = alive, impl = this, id = std::move(id),
               command = std::move(command), args = std::move(args), caller = *caller] {
      post_reply(alive, impl, id, command,
                 dispatcher.dispatch_ordered(command, args->first, caller));
    });
  }

  // ---- page state ------------------------------------------------------------------------

  static void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* self = static_cast<Impl*>(data);
    const char* uri = webkit_web_view_get_uri(web_view);
    logging::info(std::string("page loaded: ") + (uri ? uri : ""));
    self->page_loaded = true;
    if (self->options.smoke) {
      std::printf("smoke: page loaded %s\n", uri ? uri : "");
      std::fflush(stdout);
      self->smoke_check();
    }
  }

  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer data) {
    auto* self = static_cast<Impl*>(data);
    logging::error(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                       ? "the web view's page process ran out of memory"
                       : "the web view's page process stopped unexpectedly");
    if (self->options.smoke) self->quit(1);
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->window_destroyed = true;
    self->quit(self->exit_status);
  }

  static gboolean on_quit_signal(gpointer data) {
    static_cast<Impl*>(data)->quit(0);
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_quiet(gpointer data) {
    static_cast<Impl*>(data)->trim_source = 0;
    malloc_trim(0);
    return G_SOURCE_REMOVE;
  }

  static gboolean on_smoke_timeout(gpointer data) {
    auto* self = static_cast<Impl*>(data);
    std::printf("smoke: timed out (page loaded: %s, call answered: %s)\n",
                self->page_loaded ? "yes" : "no", self->call_answered ? "yes" : "no");
    std::fflush(stdout);
    self->smoke_timeout_source = 0;
    self->quit(1);
    return G_SOURCE_REMOVE;
  }

  void smoke_check() {
    // A scenario of the smoke script's own replaces the standard probe: an async function body
    // whose text result starts with "ok" when it passed. It waits for what it needs itself, so
    // it starts with the page (timing what the page shows before any answer); the probe checks
    // the call channel and waits for its first answer.
    const char* path = std::getenv("PLOVERLY_SMOKE_SCRIPT");
    const bool scenario = path && *path;
    if (!page_loaded || (!scenario && !call_answered) || smoke_probing) return;
    smoke_probing = true;
    if (scenario) {
      std::ifstream file(path);
      smoke_scenario.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      if (!file) {
        std::printf("smoke: cannot read the scenario %s\n", path);
        quit(1);
        return;
      }
    }
    webkit_web_view_call_async_javascript_function(
        view.get(), smoke_scenario.empty() ? kSmokeProbe : smoke_scenario.c_str(), -1, nullptr,
        nullptr, nullptr, nullptr, on_smoke_probed, this);
  }

  static void on_smoke_probed(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                            result, &error);
    if (!self->smoke_scenario.empty()) {
      gchar* text = value ? jsc_value_to_string(value) : nullptr;
      const std::string said = text ? text : (error ? error->message : "no result");
      g_free(text);
      if (value) g_object_unref(value);
      if (error) g_error_free(error);
      std::printf("smoke: scenario says %s\n", said.c_str());
      std::fflush(stdout);
      self->quit(said.starts_with("ok") ? 0 : 1);
      return;
    }
    json outcome;
    if (value) {
      gchar* text = jsc_value_to_string(value);
      outcome = json::parse(text ? text : "", nullptr, false);
      g_free(text);
      g_object_unref(value);
    } else {
      std::printf("smoke: probe failed: %s\n", error ? error->message : "no result");
      if (error) g_error_free(error);
    }
    std::string storage = outcome.is_object() ? outcome.value("storage", "") : "";
    std::string unknown = outcome.is_object() ? outcome.value("unknown", "") : "";
    std::string screen = outcome.is_object() ? outcome.value("screen", "") : "";
    std::printf("smoke: screen shows %s\n", screen.c_str());
    std::printf("smoke: local storage %s\n", storage.c_str());
    std::printf("smoke: unknown call rejected with `%s`\n", unknown.c_str());
    std::fflush(stdout);
    bool passed = storage.starts_with("ok") &&
                  unknown == "unknown command ploverly-smoke-unknown" && screen == "sign-in form";
    self->quit(passed ? 0 : 1);
  }
};

void DesktopWindow::Impl::build() {
  std::error_code ignored;
  std::filesystem::create_directories(options.storage_dir, ignored);
  std::string storage = options.storage_dir.string();
  std::string cache = (options.storage_dir / "cache").string();
  data_manager.reset(webkit_website_data_manager_new(
      "base-data-directory", storage.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, kPageMemoryLimitMb);
  webkit_memory_pressure_settings_set_poll_interval(pressure, kPagePressurePollSeconds);
  context.reset(WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                                data_manager.get(), "memory-pressure-settings",
                                                pressure, nullptr)));
  webkit_memory_pressure_settings_free(pressure);
  if (!context) throw std::runtime_error("cannot create the web view's context");
  // One page from embedded files: no back-forward page cache, small memory caches.
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  // Secure and CORS-enabled: the page gets local storage and can load its module script.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  webkit_web_context_register_uri_scheme(context.get(), kScheme, on_scheme_request, this, nullptr);

  content_manager.reset(webkit_user_content_manager_new());
  const gchar* allow[] = {"ploverly://app/*", nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content_manager.get(), script);
  webkit_user_script_unref(script);
  message_handler_id = g_signal_connect(content_manager.get(), "script-message-received::ploverly",
                                        G_CALLBACK(on_script_message), this);
  if (!webkit_user_content_manager_register_script_message_handler(content_manager.get(),
                                                                   kHandlerName)) {
    throw std::runtime_error("cannot register the web view's message handler");
  }

  view.reset(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                          "user-content-manager", content_manager.get(), nullptr)));
  if (!view) throw std::runtime_error("cannot create the web view");
  g_object_ref_sink(view.get());
  load_handler_id = g_signal_connect(view.get(), "load-changed", G_CALLBACK(on_load_changed), this);
  crash_handler_id = g_signal_connect(view.get(), "web-process-terminated",
                                      G_CALLBACK(on_web_process_terminated), this);

  GtkWidget* toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!toplevel) throw std::runtime_error("cannot create the main window");
  window.reset(GTK_WIDGET(g_object_ref(toplevel)));  // kept until teardown, destroyed or not
  gtk_window_set_title(GTK_WINDOW(toplevel), config::kWindowTitle);
  gtk_window_set_role(GTK_WINDOW(toplevel), config::kWindowLabel);
  gtk_window_set_default_size(GTK_WINDOW(toplevel), config::kWindowWidth, config::kWindowHeight);
  gtk_container_add(GTK_CONTAINER(toplevel), GTK_WIDGET(view.get()));
  destroy_handler_id = g_signal_connect(toplevel, "destroy", G_CALLBACK(on_destroy), this);

  interrupt_source = g_unix_signal_add(SIGINT, on_quit_signal, this);
  terminate_source = g_unix_signal_add(SIGTERM, on_quit_signal, this);
  if (options.smoke) {
    const char* limit = std::getenv("PLOVERLY_SMOKE_TIMEOUT");
    const int seconds = limit && std::atoi(limit) > 0 ? std::atoi(limit) : kSmokeTimeoutSeconds;
    smoke_timeout_source =
        g_timeout_add_seconds(static_cast<guint>(seconds), on_smoke_timeout, this);
  }

  gtk_widget_show_all(toplevel);
  webkit_web_view_load_uri(view.get(), kEntryUri);
}

void DesktopWindow::Impl::teardown() {
  *alive = false;
  for (guint* source :
       {&interrupt_source, &terminate_source, &smoke_timeout_source, &trim_source}) {
    if (*source) g_source_remove(*source);
    *source = 0;
  }
  if (content_manager) {
    if (message_handler_id) g_signal_handler_disconnect(content_manager.get(), message_handler_id);
    webkit_user_content_manager_unregister_script_message_handler(content_manager.get(),
                                                                  kHandlerName);
  }
  if (view) {
    if (load_handler_id) g_signal_handler_disconnect(view.get(), load_handler_id);
    if (crash_handler_id) g_signal_handler_disconnect(view.get(), crash_handler_id);
  }
  if (window) {
    if (destroy_handler_id) g_signal_handler_disconnect(window.get(), destroy_handler_id);
    if (!window_destroyed) gtk_widget_destroy(window.get());
  }
  message_handler_id = load_handler_id = crash_handler_id = destroy_handler_id = 0;
  window.reset();
  view.reset();
  content_manager.reset();
  context.reset();
  data_manager.reset();
  if (loop) g_main_loop_unref(loop);
  loop = nullptr;
}

DesktopWindow::DesktopWindow(const ipc::Dispatcher& dispatcher, WorkerPool& pool,
                             resources::Table table, DesktopOptions options)
    : impl_(std::make_unique<Impl>(dispatcher, pool, table, std::move(options))) {}

DesktopWindow::~DesktopWindow() { impl_->teardown(); }

bool DesktopWindow::open_display() { return gtk_init_check(nullptr, nullptr); }

int DesktopWindow::run() {
  if (!open_display()) {
    throw std::runtime_error("cannot open the display");
  }
  impl_->loop = g_main_loop_new(nullptr, FALSE);
  impl_->build();
  g_main_loop_run(impl_->loop);
  int status = impl_->exit_status;
  impl_->teardown();
  return status;
}

}  // namespace host
