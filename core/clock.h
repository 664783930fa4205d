// The one way this program writes an instant, so every stored timestamp has the same shape.
#pragma once

#include <string>

namespace core {

// Current instant as "YYYY-MM-DDTHH:MM:SS.mmmZ" (UTC, 24 characters); take it once per operation.
std::string now_iso();

}  // namespace core
