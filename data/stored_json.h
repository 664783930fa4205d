// JSON text read back from the database, parsed under the same nesting bound as a call body: the
// JSON library copies, compares and prints values recursively, so a stored value nested tens of
// thousands of levels deep (written by an old version or an imported file) would exhaust the
// stack of whichever call reads it.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace data {

// The parsed value, or nullopt when `text` is not JSON or nests deeper than a call body may.
std::optional<nlohmann::ordered_json> parse_stored_json(std::string_view text);

}  // namespace data
