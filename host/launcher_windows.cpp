#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <stdexcept>
#include <string>

#include "host/command_line.h"
#include "host/opener_service.h"
#include "host/win_text.h"

namespace host {

const char kDesktopOpener[] = "ShellExecute";

Launcher system_launcher() {
  return [](const std::vector<std::string>& argv) {
    if (argv.empty()) throw std::runtime_error("nothing to launch");
    if (argv[0] == kDesktopOpener) {
      if (argv.size() != 2) throw std::runtime_error("the desktop opens one thing at a time");
      // The shell's own association for a link or a folder; no command line is built.
      const auto result = reinterpret_cast<INT_PTR>(
          ShellExecuteW(nullptr, L"open", widen(argv[1]).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
      if (result <= 32) throw std::runtime_error("failed to open " + argv[1]);
      return;
    }
    std::wstring command_line;
    for (const std::string& arg : argv) {
      if (!command_line.empty()) command_line += L' ';
      command_line += quote_argument(widen(arg));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Nothing inherited: a browser started here cannot keep the loopback port open.
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process)) {
      throw std::runtime_error("failed to start " + argv[0] + ": error " +
                               std::to_string(GetLastError()));
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  };
}

}  // namespace host
