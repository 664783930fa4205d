/*
 * Reads the command line in one pass from left to right into an Options value, and builds the help
 * text. The first argument that cannot be followed throws UsageError, so the caller never gets a
 * half-filled result. When an option that takes a value is repeated, the last one wins.
 */
#include "host/options.h"

#include <charconv>

#include "host/config.h"

namespace host {
namespace {

// The number must fill the whole text: "80x" stops early and is refused, as are "", "-1" and
// "70000". Zero is valid.
int parse_port(std::string_view text) {
  int port = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || port < 0 ||
      port > 65535) {
    throw UsageError("invalid port `" + std::string(text) + "`: expected a number from 0 to 65535");
  }
  return port;
}

}  // namespace

Options parse_options(const std::vector<std::string_view>& args) {
  Options options;
  for (std::size_t index = 0; index < args.size(); ++index) {
    std::string_view arg = args[index];
    std::optional<std::string_view> inline_value;
    // Splits at the first equals sign only, so "--data-dir=/a=b" keeps "/a=b" as its value. Short
    // options are not split: "-h=1" ends up as an unknown argument.
    if (auto equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
      inline_value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    auto value = [&]() -> std::string_view {
      if (inline_value) return *inline_value;
      if (index + 1 >= args.size())
        throw UsageError("option " + std::string(arg) + " needs a value");
      // Moves the loop on so the value is not read again as an option. The next argument is taken
      // whatever it looks like: "--port --serve" fails as an invalid port.
      return args[++index];
    };
    auto flag = [&](bool& target) {
      // Without this, "--serve=no" would switch the option on.
      if (inline_value) throw UsageError("option " + std::string(arg) + " takes no value");
      target = true;
    };

    if (arg == "--serve") {
      flag(options.serve);
    } else if (arg == "--no-open") {
      flag(options.no_open);
    } else if (arg == "--allow-page-sql") {
      flag(options.allow_page_sql);
    } else if (arg == "--help" || arg == "-h") {
      flag(options.help);
    } else if (arg == "--version" || arg == "-V") {
      flag(options.version);
    } else if (arg == "--port") {
      options.port = parse_port(value());
    } else if (arg == "--data-dir") {
      std::string_view dir = value();
      // Reached by "--data-dir=" or by an empty next argument.
      if (dir.empty()) throw UsageError("option --data-dir needs a folder");
      // Resolved against the working directory at the time of parsing, so a later change of
      // directory does not move the data.
      options.data_dir = std::filesystem::absolute(std::filesystem::path(dir));
    } else {
      throw UsageError("unknown argument `" + std::string(arg) + "`");
    }
  }
  return options;
}

std::string usage_text(std::string_view program) {
  std::string text = std::string(config::kProductName) + " " + config::kVersion + "\n\n";
  text += "Usage: " + std::string(program) + " [options]\n\n";
  text +=
      "Options:\n"
      "  --serve           show the interface in the browser through a loopback server\n"
      "                    (also used when no display is available)\n"
      "  --port N          browser mode: listen on port N (0 picks a free port;\n"
      "                    default " +
      std::to_string(config::kDefaultPort) +
      ", or a free port when that one is taken)\n"
      "  --no-open         browser mode: print the address but do not open a browser\n"
      "  --data-dir DIR    keep the database and web storage in DIR instead of\n"
      "                    " +
      data_folder_hint() +
      "\n"
      "  --allow-page-sql  development only: let the page run raw SQL on the database\n"
      "                    (plugin:sql|load/execute/select/close); never for real data\n"
      "  --help            show this text\n"
      "  --version         show the version\n";
  return text;
}

}  // namespace host
