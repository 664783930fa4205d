// Where this account's files go, and keeping them to this account. The data folder itself is
// options.h's default_data_dir() and tighten_data_folder(), defined beside these per platform.
#pragma once

#include <filesystem>

namespace host {

// Whatever the program creates from now on is for this account only (the umask on Linux; on
// Windows the data folder's access list, which its files inherit).
void restrict_new_files();

// The account's home folder; empty when unknown.
std::filesystem::path home_folder();

// Where launch pages go: a folder only this account can read.
std::filesystem::path launch_folder(const std::filesystem::path& data_dir);

// Creates `folder` if needed and makes sure it is a real folder of this account that no one else
// can read. Throws std::runtime_error when it cannot.
void prepare_private_folder(const std::filesystem::path& folder);

}  // namespace host
