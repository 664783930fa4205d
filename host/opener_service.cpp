#include "host/opener_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "core/dispatcher.h"

extern char** environ;

namespace host {
namespace {

using ipc::ArgKind;
using nlohmann::json;

constexpr char kOpener[] = "xdg-open";

std::string html_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::filesystem::path write_launch_page(const std::filesystem::path& folder, int port,
                                        std::string_view url) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  struct stat info {};
  // The folder must be ours and a real folder before anything secret goes into it.
  if (error || ::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != ::geteuid() || ::chmod(folder.c_str(), 0700) != 0) {
    throw std::runtime_error("cannot prepare " + folder.string() + " for the launch page");
  }
  std::filesystem::path page = folder / ("launch-" + std::to_string(port) + ".html");
  int fd = ::open(page.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || ::fchmod(fd, 0600) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot write " + page.string() + ": " + std::strerror(errno));
  }
  const std::string target = html_escape(url);
  const std::string html =
      "<!doctype html>\n<html><head><meta charset=\"utf-8\">"
      "<meta name=\"referrer\" content=\"no-referrer\">"
      "<meta http-equiv=\"refresh\" content=\"0;url=" +
      target + "\"><title>Ploverly</title></head>\n<body><a href=\"" + target +
      "\">Open Ploverly Farm Management</a></body></html>\n";
  std::string_view rest = html;
  while (!rest.empty()) {
    ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written <= 0) {
      ::close(fd);
      throw std::runtime_error("cannot write " + page.string());
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  ::close(fd);
  return page;
}

namespace {

bool something_listens(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool listens = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ||
                 errno != ECONNREFUSED;
  ::close(fd);
  return listens;
}

}  // namespace

void remove_stale_launch_pages(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("launch-") || !name.ends_with(".html")) continue;
    const std::string digits = name.substr(7, name.size() - 7 - 5);
    int port = 0;
    auto [end, parsed] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (parsed != std::errc() || end != digits.data() + digits.size() || port <= 0 ||
        port > 65535 || something_listens(port)) {
      continue;
    }
    std::error_code ignored;
    std::filesystem::remove(entry.path(), ignored);
  }
}

Launcher system_launcher() {
  return [](const std::vector<std::string>& argv) {
    if (argv.empty()) throw std::runtime_error("nothing to launch");
    std::vector<char*> pointers;
    for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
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
    if (status != 0) {
      throw std::runtime_error("failed to start " + argv[0] + ": " + std::strerror(status));
    }
    // Reap it in the background so it never lingers as a zombie.
    std::thread([pid] {
      int ignored = 0;
      while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  };
}

bool is_openable_url(std::string_view url) {
  static constexpr std::array<std::string_view, 4> kSchemes{"http", "https", "mailto", "tel"};
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
    return false;
  }
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(kSchemes.begin(), kSchemes.end(), scheme) != kSchemes.end() &&
         colon + 1 < url.size();
}

void register_opener_service(ipc::Dispatcher& dispatcher, Launcher launcher) {
  dispatcher.add("plugin:opener|open_url", {{"url", ArgKind::kString}},
                 [launcher](const json& args) {
                   std::string url = args.at("url").get<std::string>();
                   if (!is_openable_url(url)) {
                     throw std::runtime_error("refused to open `" + url +
                                              "`: only http, https, mailto and tel links open");
                   }
                   launcher({kOpener, url});
                   return json(nullptr);
                 });
  dispatcher.add(
      "plugin:opener|reveal_item_in_dir", {{"path", ArgKind::kString}},
      [launcher](const json& args) {
        std::filesystem::path path = args.at("path").get<std::string>();
        std::error_code error;
        if (!path.is_absolute() || !std::filesystem::exists(path, error)) {
          throw std::runtime_error("cannot reveal `" + path.string() + "`: no such file or folder");
        }
        std::filesystem::path canonical = std::filesystem::canonical(path, error);
        if (error)
          throw std::runtime_error("cannot reveal `" + path.string() + "`: " + error.message());
        std::filesystem::path folder =
            canonical.has_parent_path() ? canonical.parent_path() : canonical;
        launcher({kOpener, folder.string()});
        return json(nullptr);
      });
}

}  // namespace host
