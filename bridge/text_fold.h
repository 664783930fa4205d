// Case-insensitive matching that agrees with the interface's toLowerCase() for any script, not
// only ASCII as SQLite's own lower() and LIKE do: searches done on the host find what the same
// search done in the page would find.
#pragma once

#include <string>
#include <string_view>

struct sqlite3;

namespace bridge {

// Lower case of UTF-8 text; bytes that are not valid UTF-8 come back as they are.
std::string fold_text(std::string_view text);

// Registers the SQL function fold_text(X) (deterministic, NULL for NULL) on a connection.
void add_text_functions(sqlite3* db);

}  // namespace bridge
