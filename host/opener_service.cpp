/*
 * Hands links and folders from the page to the desktop's handler, and manages the small HTML pages
 * that carry the launch URL to a browser. The two dispatcher handlers check their argument first
 * and only then call the injected launcher, so a refused request starts nothing. Launch pages are
 * named after their port, and the cleanup reads the port back out of the name to tell whether a
 * page is still in use.
 */
#include "host/opener_service.h"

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
#include "core/files.h"
#include "host/listen_socket.h"
#include "host/user_folders.h"

namespace host {
namespace {

using ipc::ArgKind;
using nlohmann::json;

// Makes text fit for HTML content and double-quoted attributes: "?a=1&b=2" becomes "?a=1&amp;b=2".
// A single quote passes unchanged, so the result must not go into a single-quoted attribute.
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
  // The folder has to be ready before the page is created in it.
  prepare_private_folder(folder);
  std::filesystem::path page = folder / ("launch-" + std::to_string(port) + ".html");
  // A page a stopped run left (or a link someone planted) goes; the new one is created afresh,
  // never through a link.
  std::error_code ignored;
  std::filesystem::remove(page, ignored);
  int fd = core::create_new_file(page, true);
  if (fd < 0) {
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
  // A write may take fewer bytes than it was given, so the view shrinks by what was written until
  // nothing is left.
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

void remove_stale_launch_pages(const std::filesystem::path& folder) {
  std::error_code error;
  // With the error code, a folder that is missing or cannot be opened gives an empty loop instead
  // of a throw.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("launch-") || !name.ends_with(".html")) continue;
    // 7 is the length of "launch-" and 5 that of ".html": "launch-8080.html" has 16 characters,
    // which leaves 4, "8080". The two parts cannot overlap, so the length never goes below zero.
    const std::string digits = name.substr(7, name.size() - 7 - 5);
    int port = 0;
    auto [end, parsed] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // The number must fill the whole middle part, so "80a" or an empty one is left alone. The port
    // is probed last, and only when it is in the range 1 to 65535.
    if (parsed != std::errc() || end != digits.data() + digits.size() || port <= 0 ||
        port > 65535 || something_listens(port)) {
      continue;
    }
    std::error_code ignored;
    std::filesystem::remove(entry.path(), ignored);
  }
}

bool is_openable_url(std::string_view url) {
  static constexpr std::array<std::string_view, 4> kSchemes{"http", "https", "mailto", "tel"};
  // The whole URL is searched, not just the scheme, so a line break or tab anywhere refuses it.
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
                   launcher({kDesktopOpener, url});
                   return json(nullptr);
                 });
  dispatcher.add(
      "plugin:opener|reveal_item_in_dir", {{"path", ArgKind::kString}},
      [launcher](const json& args) {
        std::filesystem::path path = args.at("path").get<std::string>();
        std::error_code error;
        // A relative path would depend on the working directory of this process, so it is refused.
        // A failed lookup counts as not existing.
        if (!path.is_absolute() || !std::filesystem::exists(path, error)) {
          throw std::runtime_error("cannot reveal `" + path.string() + "`: no such file or folder");
        }
        std::filesystem::path canonical = std::filesystem::canonical(path, error);
        if (error)
          throw std::runtime_error("cannot reveal `" + path.string() + "`: " + error.message());
        // Opens the folder that holds the item, also when the item is itself a folder:
        // "/home/a/docs" opens "/home/a". Links are resolved before this, so for a link it is the
        // folder of its target.
        std::filesystem::path folder =
            canonical.has_parent_path() ? canonical.parent_path() : canonical;
        launcher({kDesktopOpener, folder.string()});
        return json(nullptr);
      });
}

}  // namespace host
