// Upper case for UTF-8 text, beyond ASCII: the Latin letters of Western and Central European
// languages, Greek and Cyrillic. Other characters, and bytes that are not valid UTF-8, are kept.
#pragma once

#include <string>
#include <string_view>

namespace data {

std::string upper_case(std::string_view text);

}  // namespace data
