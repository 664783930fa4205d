/*
 * Chooses the export folder and registers a command that writes one CSV file there. The handler
 * checks the requested name, makes the folder, claims a file that did not exist yet, then writes
 * the text and returns the absolute path. Failures are thrown as exceptions.
 */
#include "host/export_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "core/dispatcher.h"
#include "core/files.h"

namespace host {

using ipc::ArgKind;
using nlohmann::json;

std::filesystem::path export_folder(const std::filesystem::path& home,
                                    const std::filesystem::path& data_dir) {
  // With an error code, a failed lookup counts as no folder instead of throwing. An empty home is
  // ruled out first, since "Downloads" alone would resolve against the working directory.
  std::error_code error;
  if (!home.empty() && std::filesystem::is_directory(home / "Downloads", error)) {
    return home / "Downloads";
  }
  return data_dir / "exports";
}

bool is_export_file_name(std::string_view name) {
  constexpr std::string_view kExtension = ".csv";
  // A bare ".csv" is refused too. As "/" is not among the characters allowed below, a name cannot
  // lead out of the folder.
  if (name.size() <= kExtension.size() || name.size() > 120 || name.front() == '.') return false;
  if (!name.ends_with(kExtension)) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == ' ' || c == '.' || c == '_' || c == '-';
  });
}

void register_export_files(ipc::Dispatcher& dispatcher, std::filesystem::path folder) {
  dispatcher.add(
      "save_export_file", {{"fileName", ArgKind::kString}, {"contents", ArgKind::kString}},
      [folder](const json& args) {
        const std::string name = args.at("fileName").get<std::string>();
        if (!is_export_file_name(name)) {
          throw std::invalid_argument("invalid file name `" + name + "`");
        }
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
          throw std::runtime_error("could not create " + folder.string() + ": " + error.message());
        }
        const std::filesystem::path stem = std::filesystem::path(name).stem();
        const std::filesystem::path extension = std::filesystem::path(name).extension();
        // Created exclusively and never through a link: a link planted in the folder (even a
        // dangling one, which exists() does not see) must not send the export elsewhere.
        std::filesystem::path target = folder / name;
        int fd = -1;
        // The first pass tries the name itself; after EEXIST, "a.csv" becomes "a (1).csv", then "a
        // (2).csv". Another error ends the search at once.
        for (int copy = 1; copy <= 1000; ++copy) {
          fd = core::create_new_file(target, false);
          if (fd >= 0 || errno != EEXIST) break;
          target =
              folder / (stem.string() + " (" + std::to_string(copy) + ")" + extension.string());
        }
        if (fd < 0) {
          throw std::runtime_error("could not save " + target.string() + ": " +
                                   std::strerror(errno));
        }
        const std::string& contents = args.at("contents").get_ref<const std::string&>();
        std::string_view rest = contents;
        // write() may take only part of the data, so each pass drops what was written; empty
        // contents leave an empty file.
        while (!rest.empty()) {
          ssize_t written = ::write(fd, rest.data(), rest.size());
          if (written < 0 && errno == EINTR) continue;
          if (written <= 0) {
            ::close(fd);
            throw std::runtime_error("could not save " + target.string());
          }
          rest.remove_prefix(static_cast<std::size_t>(written));
        }
        // Some file systems report a failed write only at close.
        if (::close(fd) != 0) throw std::runtime_error("could not save " + target.string());
        return json(std::filesystem::absolute(target).string());
      });
}

}  // namespace host
