// Paged list operations: the screens of long lists ask for one page at a time, with their search
// and filters applied on the host, so a farm's ten years of rows never cross the channel at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/dispatcher.h"

namespace data {

inline constexpr std::int64_t kDefaultPageSize = 100;
inline constexpr std::int64_t kMaxPageSize = 500;

struct Page {
  std::int64_t offset = 0;
  std::int64_t limit = kDefaultPageSize;
};

// The optional `offset` and `limit` arguments every paged operation declares.
std::vector<ipc::Arg> page_args();

// `offset` (a whole number from 0, default 0) and `limit` (1 to 500, default 100); anything
// else is refused with "invalid argument offset: expected a whole number from 0" (or the limit's
// text).
Page page_of(const nlohmann::json& args);

// An SQL condition true when the search `needle` (bound as parameter $<parameter>, already passed
// through search_needle) is empty or is found in one of `columns`, ignoring case as the page does.
std::string contains_any(std::span<const std::string_view> columns, int parameter);

// The lower-cased form of a search text to bind for contains_any (not trimmed: an operation
// trims when its screen's search does).
std::string search_needle(std::string_view search);

}  // namespace data
