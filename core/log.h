// The process's one logger. Everything that prints diagnostics goes through here so tests can
// capture the lines and the host can route them (stderr by default).
#pragma once

#include <functional>
#include <string_view>

namespace logging {

enum class Level { kDebug, kInfo, kWarn, kError };

using Sink = std::function<void(Level, std::string_view)>;

// Replaces the sink; an empty function restores the default stderr sink. Returns the old one.
Sink set_sink(Sink sink);
// Lines below this level are dropped before reaching the sink (default: kInfo).
void set_min_level(Level level);

void write(Level level, std::string_view message);
inline void debug(std::string_view message) { write(Level::kDebug, message); }
inline void info(std::string_view message) { write(Level::kInfo, message); }
inline void warn(std::string_view message) { write(Level::kWarn, message); }
inline void error(std::string_view message) { write(Level::kError, message); }

}  // namespace logging
