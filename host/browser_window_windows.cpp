/*
 * Opens the launch page in an Edge application window, or through the shell's default browser when
 * no Edge executable is found. A detached thread waits for the Edge process and reports the
 * closing if it ran long enough to have been the window. The default browser gives no process to
 * wait for, so there `closed` is dropped without being called.
 */
#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>
#include <shlwapi.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/log.h"
#include "host/browser_window.h"
#include "host/command_line.h"
#include "host/opener_service.h"
#include "host/win_text.h"

namespace host {
namespace {

// A launcher that hands the window to an Edge already running with this profile exits at once;
// only a process that lived longer than this was the window itself.
constexpr std::chrono::seconds kHandOffTime{3};

// Tries the user's registration, then the machine's, then the usual install folders. A path counts
// if the file exists, so a stale registry entry falls through to the next place. Empty means not
// found.
std::wstring registered_edge() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    wchar_t path[MAX_PATH] = {};
    // In bytes, not characters: 260 wide characters make 520. The call overwrites it, so it is set
    // afresh for each root.
    DWORD size = sizeof path;
    if (RegGetValueW(root, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe",
                     nullptr, RRF_RT_REG_SZ, nullptr, path, &size) == ERROR_SUCCESS &&
        GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
      return path;
    }
  }
  for (const wchar_t* folder : {L"ProgramFiles(x86)", L"ProgramFiles", L"LOCALAPPDATA"}) {
    const wchar_t* base = _wgetenv(folder);
    if (!base || !*base) continue;
    std::wstring path = std::wstring(base) + L"\\Microsoft\\Edge\\Application\\msedge.exe";
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
  }
  return {};
}

std::wstring file_url(const std::filesystem::path& file) {
  // Windows' own limit for an address (INTERNET_MAX_URL_LENGTH).
  wchar_t url[2084] = {};
  DWORD size = 2084;
  // Failures are negative; a positive HRESULT such as S_FALSE is still a success.
  if (UrlCreateFromPathW(file.c_str(), url, &size, 0) < 0) {
    throw std::runtime_error("cannot make an address of " + file.string());
  }
  return url;
}

}  // namespace

void open_browser_window(const std::filesystem::path& launch_page,
                         const std::filesystem::path& data_dir, std::function<void()> closed) {
  const std::wstring edge = registered_edge();
  if (edge.empty()) {
    logging::info("Edge was not found; opening the default browser");
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", launch_page.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success as a value above 32; 2, for example, means the file was not
    // found.
    if (result <= 32) throw std::runtime_error("no browser could be started");
    return;
  }
  // The page's address names a file, not the secret it holds.
  std::wstring command_line =
      quote_argument(edge) + L" " + quote_argument(L"--app=" + file_url(launch_page)) + L" " +
      quote_argument(L"--user-data-dir=" + (data_dir / "browser").wstring()) +
      L" --no-first-run --no-default-browser-check";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
  if (!CreateProcessW(edge.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    throw std::runtime_error("failed to start Edge: error " + std::to_string(GetLastError()));
  }
  CloseHandle(process.hThread);
  // The thread takes over the process handle and closes it after the wait. `closed` runs on this
  // thread, not the caller's.
  std::thread([process = process.hProcess, closed = std::move(closed)] {
    const auto started = std::chrono::steady_clock::now();
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
    if (std::chrono::steady_clock::now() - started > kHandOffTime && closed) {
      logging::info("the window was closed");
      closed();
    }
  }).detach();
}

}  // namespace host
