/*
 * Produces the lower-case form used for case-insensitive search, for C++ callers and, through
 * add_text_functions(), for SQL on one connection. Both paths end in fold_text(), which lowers
 * ASCII itself and hands other text to unicode_lower().
 */
#include "bridge/text_fold.h"

#include <sqlite3.h>

#include "bridge/errors.h"
#include "bridge/unicode_lower.h"

namespace bridge {
namespace {

bool is_ascii(std::string_view text) {
  for (unsigned char byte : text) {
    if (byte >= 0x80) return false;
  }
  return true;
}

void fold_text_function(sqlite3_context* context, int, sqlite3_value** arguments) {
  if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  // The text call must come before sqlite3_value_bytes(): it may convert the value, and the size
  // then describes the converted UTF-8. NULL was handled above, so a null pointer here means
  // memory ran out.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
  if (bytes == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  std::string folded = fold_text(
      std::string_view(bytes, static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))));
  // SQLITE_TRANSIENT makes SQLite copy the result, since `folded` dies on return.
  sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

std::string fold_text(std::string_view text) {
  // Most farm records are ASCII; they skip the Unicode tables.
  if (is_ascii(text)) {
    std::string folded(text);
    for (char& c : folded) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
  }
  std::optional<std::string> lower = unicode_lower(text);
  return lower ? *lower : std::string(text);
}

void add_text_functions(sqlite3* db) {
  int rc = sqlite3_create_function_v2(db, "fold_text", 1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, fold_text_function, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw DatabaseError::from(db);
}

}  // namespace bridge
