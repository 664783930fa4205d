// A typed search query taken apart into what the index can use, so the user's text only ever
// reaches SQL as bound values and never as full-text syntax.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace data {

struct SearchQuery {
  std::string text;                // control characters as spaces, runs of space as one, trimmed
  std::vector<std::string> words;  // `text` split at spaces, at most kMaxSearchWords
  std::string match;               // FTS5 expression of the words of 3+ characters; may be empty
  nlohmann::json short_words;      // lower-cased words under 3 characters (all words if `match`
                                   // is empty), each to be found inside the text
  std::string prefix;              // lower-cased first word, for the title match of short queries
};

inline constexpr std::size_t kMaxSearchChars = 100;
inline constexpr std::size_t kMaxSearchWords = 8;
inline constexpr std::size_t kTrigram = 3;

// Each long word becomes one quoted phrase ("" for a quote inside), so FTS5 reads nothing of the
// user's text as an operator, column filter or prefix mark.
SearchQuery parse_search_query(const std::string& typed);

}  // namespace data
