/*
 * Converts UTF-8 to UTF-16 by calling MultiByteToWideChar twice, first to measure and then to
 * fill.
 */
#include <windows.h>

#include "host/win_text.h"

namespace host {

std::wstring widen(std::string_view text) {
  // The API fails on a length of zero.
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

}  // namespace host
