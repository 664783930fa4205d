/*
 * Finds this account's folders on Linux from environment variables, with the password database as
 * a fallback for the data folder, and uses mode bits to keep other accounts out.
 * restrict_new_files() covers what is created later, while prepare_private_folder() and
 * tighten_data_folder() deal with folders that may already exist.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "host/config.h"
#include "host/options.h"
#include "host/user_folders.h"

namespace host {

// Process-wide: a file requested as 0666 is created 0600.
void restrict_new_files() { umask(077); }

std::filesystem::path home_folder() {
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

std::filesystem::path launch_folder(const std::filesystem::path& data_dir) {
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  // An empty XDG_RUNTIME_DIR counts as unset.
  return runtime_dir && *runtime_dir ? std::filesystem::path(runtime_dir) / "ploverly"
                                     : data_dir / "run";
}

void prepare_private_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // lstat does not follow a symbolic link, so a link fails the folder test. The checks run left to
  // right, and chmod comes only after type and owner have passed.
  struct stat info {};
  // The folder must be ours and a real folder before anything secret goes into it.
  if (error || ::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != ::geteuid() || ::chmod(folder.c_str(), 0700) != 0) {
    throw std::runtime_error("cannot prepare " + folder.string() + " for the launch page");
  }
}

std::filesystem::path default_data_dir(const EnvLookup& env) {
  // XDG: a relative XDG_DATA_HOME is invalid and must be ignored.
  if (const char* xdg = env("XDG_DATA_HOME"); xdg && *xdg == '/') {
    return std::filesystem::path(xdg) / config::kIdentifier;
  }
  std::filesystem::path home;
  if (const char* value = env("HOME"); value && *value == '/') {
    home = value;
  } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) {
    home = entry->pw_dir;
  } else {
    throw std::runtime_error("cannot find the home folder: HOME is not set");
  }
  return home / ".local" / "share" / config::kIdentifier;
}

std::string data_folder_hint() { return "$XDG_DATA_HOME/" + std::string(config::kIdentifier); }

void tighten_data_folder(const std::filesystem::path& folder) {
  // A missing folder is left alone. Mode 0750 & 077 leaves 050, so it becomes 0700; 0700 needs no
  // change.
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) ::chmod(folder.c_str(), 0700);
}

}  // namespace host
