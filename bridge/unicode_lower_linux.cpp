/*
 * Lowers UTF-8 text with GLib, validating first because g_utf8_strdown() expects valid input, and
 * copies the result out of GLib's own buffer.
 */
#include <glib.h>

#include <memory>

#include "bridge/unicode_lower.h"

namespace bridge {

std::optional<std::string> unicode_lower(std::string_view text) {
  auto size = static_cast<gssize>(text.size());
  if (!g_utf8_validate(text.data(), size, nullptr)) return std::nullopt;
  std::unique_ptr<gchar, decltype(&g_free)> lower(g_utf8_strdown(text.data(), size), g_free);
  return std::string(lower.get());
}

}  // namespace bridge
