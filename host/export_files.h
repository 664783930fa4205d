// "save_export_file": writes a file the interface produced (a CSV export) into one folder the
// host chooses, since the desktop window has no download handling. The page names the file,
// never the folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ipc {
class Dispatcher;
}

namespace host {

// The user's downloads folder when it exists, else `data_dir`/exports.
std::filesystem::path export_folder(const std::filesystem::path& home,
                                    const std::filesystem::path& data_dir);

// True for a plain file name: letters, digits, space, '.', '_', '-', no leading dot, at most
// 120 characters, ending in ".csv".
bool is_export_file_name(std::string_view name);

// {fileName, contents} -> the absolute path written. An existing file is never replaced: a
// " (n)" is added before the extension instead.
void register_export_files(ipc::Dispatcher& dispatcher, std::filesystem::path folder);

}  // namespace host
