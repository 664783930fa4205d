/*
 * Cleans a typed query, splits it into words and sorts them by length: long ones for the full-text
 * index, short ones for a plain substring check. Length is counted in code points, so an accented
 * letter counts once although it takes two bytes. Words past the limit are ignored.
 */
#include "data/find/search_query.h"

#include <cstddef>

namespace data {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::size_t code_points(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char byte : text) count += is_continuation(byte) ? 0 : 1;
  return count;
}

// SQLite's lower() folds ASCII only, and the indexed text went through it.
std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Control characters become spaces, runs of spaces one, and the text ends after
// kMaxSearchChars characters (never inside one).
std::string cleaned(const std::string& typed) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const auto byte = static_cast<unsigned char>(typed[i]);
    const bool space = byte <= 0x20 || byte == 0x7F;
    if (!is_continuation(byte)) {
      // Tested only at the first byte of a character, so a multi-byte character already begun is
      // copied whole.
      if (chars == kMaxSearchChars) break;
      if (!space) ++chars;
    }
    if (space) {
      if (!out.empty() && out.back() != ' ') {
        out += ' ';
        ++chars;
      }
      continue;
    }
    out += static_cast<char>(byte);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Doubling the quote keeps it inside the phrase: a"b becomes "a""b".
std::string phrase(const std::string& word) {
  std::string out = "\"";
  for (char c : word) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

SearchQuery parse_search_query(const std::string& typed) {
  SearchQuery query;
  query.text = cleaned(typed);
  query.short_words = nlohmann::json::array();
  std::size_t start = 0;
  while (start < query.text.size() && query.words.size() < kMaxSearchWords) {
    std::size_t end = query.text.find(' ', start);
    if (end == std::string::npos) end = query.text.size();
    query.words.push_back(query.text.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& word : query.words) {
    if (code_points(word) >= kTrigram) {
      // FTS5 reads phrases separated by a space as AND, so each long word is required.
      if (!query.match.empty()) query.match += ' ';
      query.match += phrase(word);
    }
  }
  for (const std::string& word : query.words) {
    // With no long word, all words go here, the first included, so a title match on the prefix
    // still requires the others somewhere in the text.
    if (query.match.empty() || code_points(word) < kTrigram) {
      query.short_words.push_back(ascii_lower(word));
    }
  }
  if (!query.words.empty()) query.prefix = ascii_lower(query.words.front());
  return query;
}

}  // namespace data
