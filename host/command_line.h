// Windows command lines: a program gets one string and splits it itself, so each argument must
// be quoted to come back whole.
#pragma once

#include <string>
#include <string_view>

namespace host {

// `argument` quoted so that the C runtime's parser (CommandLineToArgvW's rules) gives it back
// unchanged: spaces, quotes and backslashes before quotes cannot split or join arguments.
std::wstring quote_argument(std::wstring_view argument);

}  // namespace host
