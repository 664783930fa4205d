// Creating files the same way on every platform.
#pragma once

#include <filesystem>

namespace core {

// Creates `file` for writing only when nothing, not even a dangling link, is at that path, and
// returns a descriptor for write() and close(); -1 with errno set (EEXIST when taken) otherwise.
// `owner_only` gives mode 0600 on Linux; on Windows the folder's access list applies.
int create_new_file(const std::filesystem::path& file, bool owner_only);

}  // namespace core
