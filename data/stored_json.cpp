/*
 * Checks nesting before parsing, since the parsed value is what later recursion walks; a parse
 * failure yields nullopt without throwing.
 */
#include "data/stored_json.h"

#include "core/call_body.h"

namespace data {

std::optional<nlohmann::ordered_json> parse_stored_json(std::string_view text) {
  if (!ipc::nesting_within(text, ipc::kMaxCallDepth)) return std::nullopt;
  nlohmann::ordered_json value = nlohmann::ordered_json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace data
