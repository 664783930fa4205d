#include <windows.h>

#include <stdexcept>

#include "host/stop_signal.h"

namespace host {
namespace {

// Manual reset: once asked, every wait returns.
HANDLE stop_event = nullptr;

BOOL WINAPI on_console_event(DWORD) {
  request_stop();
  // The event is handled: the process ends by returning from main(), not by the default handler.
  return TRUE;
}

}  // namespace

void catch_stop_signals() {
  stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!stop_event) throw std::runtime_error("cannot create the stop event");
  // Ctrl+C, Ctrl+Break, the console window closed, the person signing off.
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

void wait_for_stop() { WaitForSingleObject(stop_event, INFINITE); }

void request_stop() {
  if (stop_event) SetEvent(stop_event);
}

}  // namespace host
