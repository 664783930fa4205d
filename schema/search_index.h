// The full-text index behind the header search. Every searchable record has one row in
// search_docs (its kind, id, farm, lower-cased text and title key), mirrored into the FTS5 table
// search_fts with trigram tokens, so any three characters or more match anywhere in a word.
// Triggers on the source tables keep it current, so every way of writing (data operations, the
// page's SQL bridge, imports) leaves it right. It holds nothing that is not derived: it is
// rebuilt from the records whenever its definition differs from this file's.
#pragma once

#include <span>
#include <string_view>

namespace bridge {
class Connection;
}

namespace schema {

// Each kind owns the docids [base, base + kSearchKindSpan), so one kind's hits are one rowid range
// of the full-text table.
inline constexpr long long kSearchKindSpan = 1LL << 40;

struct SearchKind {
  std::string_view kind;   // "stock", "batch", ...
  std::string_view table;  // the source table
  long long base;          // first docid of the kind
};

// In the order the search shows its groups.
std::span<const SearchKind> search_kinds();

// Creates the index, or rebuilds it in one transaction when it is missing or differs from this
// version's definition; does nothing when it is current. Kinds whose table or columns are missing
// are left out until they exist. Never throws: a failure is logged and the records stay writable.
void ensure_search_index(bridge::Connection& connection);

}  // namespace schema
