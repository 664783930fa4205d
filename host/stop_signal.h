// Browser mode runs until it is asked to stop: Ctrl+C or a termination request from the system,
// or the program itself (the window closed, the server failed).
#pragma once

namespace host {

// Installed before the launch line is printed: whoever reads it may stop us right away.
void catch_stop_signals();
// Blocks until a stop is asked for; returns at once if one already was.
void wait_for_stop();
// Safe from any thread and from a signal handler.
void request_stop();

}  // namespace host
