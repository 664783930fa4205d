// ploverly: starts the host, registers every service and command on the one dispatcher, and
// shows the interface in the desktop window or, without a display, in the browser.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bridge/bridge.h"
#include "core/dispatcher.h"
#include "core/log.h"
#include "core/random.h"
#include "data/access/access_guard.h"
#include "data/data_api.h"
#include "data/database_service.h"
#include "data/safety/data_safety.h"
#include "host/browser_window.h"
#include "host/commands.h"
#include "host/config.h"
#include "host/export_files.h"
#include "host/http_server.h"
#include "host/notification_service.h"
#include "host/opener_service.h"
#include "host/options.h"
#include "host/resources.h"
#include "host/sql_service.h"
#include "host/stop_signal.h"
#include "host/user_folders.h"
#include "host/worker_pool.h"
#include "schema/migrations.h"

#if PLOVERLY_WITH_WEBKIT
#include "host/desktop_window.h"
#include "host/print_service.h"
#endif

namespace {

// Connections of the loopback server are served here too, and a browser keeps several open.
constexpr std::size_t kWorkerThreads = 16;
constexpr std::size_t kSecretBytes = 32;
constexpr std::chrono::hours kBackupPeriod{24};

[[noreturn]] void fatal(const std::string& message) {
  logging::error(message);
  std::exit(1);
}

#if PLOVERLY_WITH_WEBKIT
bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

bool env_flag(const char* name) {
  const char* value = std::getenv(name);
  return value && *value && std::string(value) != "0";
}
#endif

// Serves until a stop signal; false when the server failed instead.
bool serve(host::LoopbackServer& server) {
  std::atomic<bool> finished{false};
  std::thread waiter([&] {
    host::wait_for_stop();
    if (finished) return;
    logging::info("stopping");
    // A signal that comes before the server runs must still stop it once it does.
    while (!finished && !server.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!finished) server.stop();
  });
  bool ok = server.listen();
  finished = true;
  host::request_stop();
  waiter.join();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Records, session tokens, backups and the launch page are for this account's eyes only.
  host::restrict_new_files();
  std::string_view program = argc > 0 ? argv[0] : "ploverly";
  host::Options options;
  try {
    options = host::parse_options(std::vector<std::string_view>(argv + (argc > 0), argv + argc));
  } catch (const host::UsageError& e) {
    std::fprintf(stderr, "ploverly: %s\n\n%s", e.what(), host::usage_text(program).c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(host::usage_text(program).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", config::kProductName, config::kVersion);
    return 0;
  }
  if (const char* level = std::getenv("PLOVERLY_LOG"); level && std::string(level) == "debug") {
    logging::set_min_level(logging::Level::kDebug);
  }

  bool browser = options.serve;
#if PLOVERLY_WITH_WEBKIT
  if (!browser && !has_display()) {
    browser = true;
    logging::warn(
        "no display found (DISPLAY and WAYLAND_DISPLAY are unset); showing the interface in the "
        "browser instead");
  }
#else
  if (!browser) {
    browser = true;
#ifndef _WIN32
    logging::warn("this build has no desktop window; showing the interface in the browser instead");
#endif
  }
#endif

  std::filesystem::path data_dir;
  try {
    data_dir = options.data_dir ? *options.data_dir : host::default_data_dir([](const char* name) {
      return static_cast<const char*>(std::getenv(name));
    });
  } catch (const std::exception& e) {
    fatal(std::string("cannot find the data folder: ") + e.what() + " (use --data-dir DIR)");
  }

  host::tighten_data_folder(data_dir);

  // 1. The run time every call is handled on.
  std::unique_ptr<host::WorkerPool> runtime;
  try {
    runtime = std::make_unique<host::WorkerPool>(kWorkerThreads);
  } catch (const std::exception&) {
    fatal("Failed building the Runtime");
  }

  // 2. The versioned migrations, in version order.
  const std::vector<bridge::Migration>& migrations = schema::versioned_migrations();

  // 3. Opener, then notifications.
  ipc::Dispatcher dispatcher;
  host::register_opener_service(dispatcher, host::system_launcher());
  host::register_notification_service(dispatcher, host::desktop_notifier());

  // 4. The bridge, migrations bound; nothing opens the database until the page loads it.
  bridge::Bridge bridge(data_dir);
  bridge.bind_migrations(config::kDatabaseUrl, migrations);
  if (options.allow_page_sql) {
    logging::warn("--allow-page-sql: the page may run raw SQL on the database (development only)");
    host::register_sql_service(dispatcher, bridge);
  } else {
    host::register_sql_refusal(dispatcher);
  }

  // 5. The host's commands, then the data operations over the same bridge.
  host::register_host_commands(dispatcher, data_dir / config::kDatabaseFile);
  host::register_export_files(dispatcher, host::export_folder(host::home_folder(), data_dir));
  data::DatabaseService service(bridge);
  data::register_data_api(dispatcher, service);

  // Before anything opens the file: a damaged one is set aside for the recovery screen. The
  // worker then keeps verified backups, once now and every day while running.
  data::DataSafety safety(service, data_dir, migrations, config::kVersion);
  safety.check_at_start();
  data::register_data_safety_api(dispatcher, safety);
  // Identity from the session, farms by permission and role: for every data operation.
  data::guard_data_api(dispatcher, service);
  safety.start_worker(kBackupPeriod);

  // 6. The interface's files.
  resources::Table table = resources::embedded();

  // 7. Run.
  int status = 0;
  try {
#if PLOVERLY_WITH_WEBKIT
    // The display the environment names may be gone (a closed session, a stale DISPLAY).
    if (!browser && !host::DesktopWindow::open_display()) {
      browser = true;
      logging::warn("cannot open the display; showing the interface in the browser instead");
    }
#endif
    if (browser) {
      host::catch_stop_signals();
      host::LoopbackServer server(dispatcher, table, core::random_hex(kSecretBytes), runtime.get());
      int port = server.bind(options.port.value_or(config::kDefaultPort), !options.port);
      // The one place the secret appears: the page reads it from the fragment.
      std::printf("%s\n", server.launch_url().c_str());
      std::fflush(stdout);
      logging::info("serving the interface on http://127.0.0.1:" + std::to_string(port) + "/");
      std::filesystem::path launch_page;
      const std::filesystem::path launch_folder = host::launch_folder(data_dir);
      host::remove_stale_launch_pages(launch_folder);
      if (!options.no_open) {
        try {
          // A command line is visible to every account; the launch secret goes in a file.
          launch_page = host::write_launch_page(launch_folder, port, server.launch_url());
          host::open_browser_window(launch_page, data_dir, host::request_stop);
        } catch (const std::exception& e) {
          logging::warn(std::string("could not open a browser (") + e.what() +
                        "); open the address above");
        }
      }
      bool served = serve(server);
      if (!launch_page.empty()) {
        std::error_code ignored;
        std::filesystem::remove(launch_page, ignored);
      }
      if (!served) throw std::runtime_error("the server stopped accepting connections");
    } else {
#if PLOVERLY_WITH_WEBKIT
      host::register_print_service(dispatcher, host::webview_pdf_writer());
      host::DesktopWindow window(dispatcher, *runtime, table,
                                 {data_dir / "webview", env_flag("PLOVERLY_SMOKE")});
      status = window.run();
#endif
    }
  } catch (const std::exception& e) {
    runtime.reset();
    fatal(std::string("error while running the application: ") + e.what());
  }
  // Calls still in flight finish before the services they use go away.
  runtime.reset();
  return status;
}
