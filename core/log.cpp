/*
 * Passes messages at or above an atomic minimum level to one replaceable sink, or to stderr when
 * none is set. One mutex covers both replacing the sink and running it, so messages go out one at
 * a time.
 */
#include "core/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace logging {
namespace {

std::mutex sink_mutex;
Sink current_sink;
std::atomic<Level> min_level{Level::kInfo};

const char* level_name(Level level) {
  switch (level) {
    case Level::kDebug:
      return "DEBUG";
    case Level::kInfo:
      return "INFO";
    case Level::kWarn:
      return "WARN";
    case Level::kError:
      return "ERROR";
  }
  return "INFO";
}

}  // namespace

Sink set_sink(Sink sink) {
  std::lock_guard lock(sink_mutex);
  Sink old = std::move(current_sink);
  current_sink = std::move(sink);
  return old;
}

void set_min_level(Level level) { min_level = level; }

void write(Level level, std::string_view message) {
  // Relies on the enumerators being declared from least to most severe.
  if (level < min_level.load()) return;
  std::lock_guard lock(sink_mutex);
  if (current_sink) {
    // The mutex is held during this call, so a sink must not call set_sink or log a line that
    // passes the level.
    current_sink(level, message);
    return;
  }
  std::string line = std::string("[") + level_name(level) + "] " + std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace logging
