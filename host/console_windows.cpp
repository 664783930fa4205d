// ploverly.exe is a windowed program, so starting it from the Start menu opens no console. Run
// from a command prompt, it writes its launch line and messages to that prompt's console; run
// with its output redirected (tests, scripts), it writes to the handles it was given.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace {

bool has_handle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

struct ParentConsole {
  ParentConsole() {
    if (has_handle(STD_OUTPUT_HANDLE) || has_handle(STD_ERROR_HANDLE)) {
      // Lines end in \n as on Linux: whatever reads the launch line reads the same bytes.
      _setmode(_fileno(stdout), _O_BINARY);
      _setmode(_fileno(stderr), _O_BINARY);
      return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    [[maybe_unused]] FILE* out = std::freopen("CONOUT$", "w", stdout);
    [[maybe_unused]] FILE* err = std::freopen("CONOUT$", "w", stderr);
  }
};

const ParentConsole parent_console;

}  // namespace
