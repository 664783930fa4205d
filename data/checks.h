// The value checks every write shares, so a create and the update of the same record refuse the
// same values with the same words: "invalid value for <field>: expected <what>".
#pragma once

#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

namespace data::checks {

enum class Kind {
  kText,          // text or null
  kRequiredText,  // text with something besides blanks (a name, a title)
  kNumber,        // a number or null
  kNonNegative,   // a number >= 0 or null
  kPercentage,    // a number from 0 to 100 or null
  kDate,    // a real calendar day (YYYY-MM-DD, optionally with a time after it), empty or null
  kSwitch,  // true/false, a number or null
};

struct Rule {
  std::string_view name;
  Kind kind;
  // When not empty, text must be one of these (null and, unless kRequiredText, empty pass).
  std::span<const std::string_view> one_of = {};
  // kRequiredText: the refusal of a blank value, as the create words it ("Name is required").
  std::string_view blank_message = {};
};

// True for a real calendar day "YYYY-MM-DD", alone or followed by "T" or " " and a time.
bool is_calendar_date(std::string_view text);

// Throws std::invalid_argument for a value that breaks `rule`.
void check_value(const Rule& rule, const nlohmann::json& value);

// Checks each present field of `record` that has a rule; fields without one are left alone.
void check_record(const nlohmann::json& record, std::span<const Rule> rules);

// The rule named `name`, or nullptr.
const Rule* find_rule(std::span<const Rule> rules, std::string_view name);

}  // namespace data::checks
