// Command line of ploverly and the per-user data folder it defaults to.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct Options {
  bool serve = false;                             // --serve: browser mode
  std::optional<int> port;                        // --port N (0 = any free port)
  bool no_open = false;                           // --no-open: do not start a browser
  bool allow_page_sql = false;                    // --allow-page-sql: development only
  std::optional<std::filesystem::path> data_dir;  // --data-dir DIR, made absolute
  bool help = false;
  bool version = false;
};

// A command line that cannot be followed; the text says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `args` excludes the program name. Accepts "--opt value" and "--opt=value".
Options parse_options(const std::vector<std::string_view>& args);

std::string usage_text(std::string_view program);

using EnvLookup = std::function<const char*(const char*)>;

// Linux: $XDG_DATA_HOME/<identifier>, else ~/.local/share/<identifier>; Windows:
// %APPDATA%\<identifier>. Throws std::runtime_error with the reason when no home folder can be
// found.
std::filesystem::path default_data_dir(const EnvLookup& env);

// How the usage text names that folder.
std::string data_folder_hint();

// An existing data folder of this account loses any group and other access an earlier version
// or a hand-made folder gave it: it holds the records, session tokens and backups.
void tighten_data_folder(const std::filesystem::path& folder);

}  // namespace host
