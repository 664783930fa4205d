#include "host/export_files.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "core/dispatcher.h"

namespace host {

using ipc::ArgKind;
using nlohmann::json;

std::filesystem::path export_folder(const std::filesystem::path& home,
                                    const std::filesystem::path& data_dir) {
  std::error_code error;
  if (!home.empty() && std::filesystem::is_directory(home / "Downloads", error)) {
    return home / "Downloads";
  }
  return data_dir / "exports";
}

bool is_export_file_name(std::string_view name) {
  constexpr std::string_view kExtension = ".csv";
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
        std::filesystem::path target = folder / name;
        for (int copy = 1; std::filesystem::exists(target, error); ++copy) {
          target =
              folder / (stem.string() + " (" + std::to_string(copy) + ")" + extension.string());
        }
        const std::string& contents = args.at("contents").get_ref<const std::string&>();
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        out.close();
        if (!out) throw std::runtime_error("could not save " + target.string());
        return json(std::filesystem::absolute(target).string());
      });
}

}  // namespace host
