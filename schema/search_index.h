// The full-text index behind the header search. Every searchable record has one row in
// search_docs (its kind, id, farm, lower-cased text and title key), mirrored into the FTS5 table
// search_fts with trigram tokens, so any three characters or more match anywhere in a word.
// Triggers on the source tables keep it current, so every way of writing (data operations, the
// page's SQL bridge, imports) leaves it right. It holds nothing that is not derived: it is
// rebuilt from the records by a schema step whenever this file's definition changes.
#pragma once

#include <span>
#include <string_view>

namespace bridge {
class Connection;
}

namespace schema {

// Each kind owns the docids [base, base + kSearchKindSpan), and within it each farm (by its slot in
// search_farms) a block of kSearchFarmSpan, so one farm's hits of one kind are one rowid range of
// the full-text table and no other farm's rows are read. Within a block docids count down from
// the top as rows are indexed, so the index's natural (ascending) order is newest first and a
// search can stop after a few hits instead of reading a common word's whole list.
inline constexpr long long kSearchKindSpan = 1LL << 40;
inline constexpr long long kSearchFarmSpan = 1LL << 28;
inline constexpr long long kSearchFarmSlots = kSearchKindSpan / kSearchFarmSpan;

// The docids of one farm slot's rows of a kind: [first, last].
inline long long search_block_first(long long kind_base, long long slot) {
  return kind_base + slot * kSearchFarmSpan;
}
inline long long search_block_last(long long kind_base, long long slot) {
  return search_block_first(kind_base, slot) + kSearchFarmSpan - 1;
}

struct SearchKind {
  std::string_view kind;   // "stock", "batch", ...
  std::string_view table;  // the source table
  long long base;          // first docid of the kind
};

// In the order the search shows its groups.
std::span<const SearchKind> search_kinds();

// Creates the index, or rebuilds it in one transaction when it is missing or differs from this
// version's definition; does nothing when it is current. Kinds whose table or columns are missing
// are left out.
void ensure_search_index(bridge::Connection& connection);

}  // namespace schema
