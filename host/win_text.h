// UTF-8 text for Windows' UTF-16 functions.
#pragma once

#include <string>
#include <string_view>

namespace host {

std::wstring widen(std::string_view text);

}  // namespace host
