// Lowercasing of non-ASCII text for fold_text(): GLib's tables on Linux, the system's on Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bridge {

// The lowercase form of UTF-8 `text`; nullopt when it is not valid UTF-8.
std::optional<std::string> unicode_lower(std::string_view text);

}  // namespace bridge
