// Finding one farm's records by what people remember of them: a name, a lot or invoice number, a
// customer, a tag or serial number. Answers from the full-text index of schema/search_index.h.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

inline constexpr int kDefaultSearchLimit = 5;
inline constexpr int kMaxSearchLimit = 50;

// Hits of `farm_id`'s records for `query`, at most `limit` (1..50) per kind, grouped in a fixed
// kind order, empty groups left out:
//   {query, groups: [{kind, label, hits: [{kind, id, title, detail, route}]}]}
// Every word of the query must occur in the record's searched text, case-insensitively; words of
// three characters or more match anywhere, a query of only shorter words matches the start of the
// record's title. The query is plain text: quotes, operators, % and _ mean nothing special.
// A blank query gives no groups. Throws "Search is not available: the search index could not be
// built" when the index is missing.
nlohmann::ordered_json search_farm(DatabaseService& service, const std::string& farm_id,
                                   const std::string& query, int limit = kDefaultSearchLimit);

}  // namespace data
