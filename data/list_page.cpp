/*
 * Reads and checks the paging arguments of list operations and builds the SQL text for their
 * search filter. An operation binds the result of search_needle to the parameter number it gave
 * contains_any.
 */
#include "data/list_page.h"

#include <cmath>
#include <stdexcept>

#include "bridge/text_fold.h"
#include "data/api_support.h"

namespace data {
namespace {

std::int64_t whole_number(const nlohmann::json& args, std::string_view name, std::int64_t fallback,
                          std::int64_t low, std::int64_t high, std::string_view expected) {
  auto value = api::optional_number_arg(args, name);
  if (!value) return fallback;
  // The range is tested on the double, because converting one that does not fit the integer type
  // is undefined. For limit, 500 passes while 2.5 and 501 are refused.
  if (!std::isfinite(*value) || *value != std::floor(*value) || *value < static_cast<double>(low) ||
      *value > static_cast<double>(high)) {
    throw std::invalid_argument("invalid argument " + std::string(name) + ": expected " +
                                std::string(expected));
  }
  return static_cast<std::int64_t>(*value);
}

}  // namespace

std::vector<ipc::Arg> page_args() {
  return {api::optional_arg("offset", ipc::ArgKind::kNumber),
          api::optional_arg("limit", ipc::ArgKind::kNumber)};
}

Page page_of(const nlohmann::json& args) {
  Page page;
  page.offset = whole_number(args, "offset", 0, 0, std::int64_t{1} << 50, "a whole number from 0");
  page.limit = whole_number(args, "limit", kDefaultPageSize, 1, kMaxPageSize,
                            "a whole number from 1 to 500");
  return page;
}

// For columns name and breed with parameter 3 the result is "($3 = '' OR instr(fold_text(name),
// $3) > 0 OR instr(fold_text(breed), $3) > 0)". Column names go into the SQL unquoted, so pass
// fixed names, not request text.
std::string contains_any(std::span<const std::string_view> columns, int parameter) {
  std::string needle = "$";
  needle += std::to_string(parameter);
  std::string condition = "(";
  condition += needle;
  condition += " = ''";
  for (std::string_view column : columns) {
    condition += " OR instr(fold_text(";
    condition += column;
    condition += "), ";
    condition += needle;
    condition += ") > 0";
  }
  condition += ")";
  return condition;
}

std::string search_needle(std::string_view search) { return bridge::fold_text(search); }

}  // namespace data
