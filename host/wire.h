// JSON text as both transports send it to the page.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace wire {

// ASCII-only (so it can be pasted into a script as a literal) and never throws: bytes that are
// not valid UTF-8, which a database text may hold, become U+FFFD instead of failing the reply.
// Takes ordered JSON so rows keep their column order on the way out.
inline std::string dump(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace wire
