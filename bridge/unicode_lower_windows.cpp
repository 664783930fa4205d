/*
 * Lowers UTF-8 text by way of UTF-16, which the Windows case mapping works on. Each conversion
 * calls the system twice, first without a buffer to learn the size, then to fill it.
 */
#include <windows.h>

#include <climits>

#include "bridge/unicode_lower.h"

namespace bridge {
namespace {

// MB_ERR_INVALID_CHARS makes malformed input yield size 0, so an empty result is the failure
// signal unicode_lower() tests. The explicit length means no terminator is counted.
std::wstring widen(std::string_view text) {
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                       static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), size);
  }
  return wide;
}

std::string narrow(std::wstring_view wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
  }
  return text;
}

}  // namespace

std::optional<std::string> unicode_lower(std::string_view text) {
  // The system calls take int lengths, and the casts would garble a larger size; fold_text()
  // returns such text unchanged.
  if (text.size() > INT_MAX) return std::nullopt;
  std::wstring wide = widen(text);
  if (wide.empty()) return std::nullopt;  // not UTF-8 (empty text is ASCII and never comes here)
  // The invariant locale: the same answer on every machine, whatever its language settings.
  const int size = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(),
                                 static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring lower(static_cast<std::size_t>(size), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), static_cast<int>(wide.size()),
                lower.data(), size, nullptr, nullptr, 0);
  return narrow(lower);
}

}  // namespace bridge
