/*
 * Judges JSON values against declared rules without changing or converting them. check_record
 * walks the rules, looks up each one's field and hands the value to check_value, which tests the
 * kind first and the list of permitted texts second. The first breach throws, so later fields go
 * unchecked. find_rule serves callers that hold a single field name instead of a record.
 */
#include "data/checks.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "data/crops/crop_form.h"

namespace data::checks {
namespace {

[[noreturn]] void refuse(std::string_view name, std::string_view expected) {
  throw std::invalid_argument("invalid value for " + std::string(name) + ": expected " +
                              std::string(expected));
}

bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

std::string joined(std::span<const std::string_view> values) {
  std::string text;
  for (std::string_view value : values) {
    if (!text.empty()) text += ", ";
    text += value;
  }
  return text;
}

}  // namespace

bool is_calendar_date(std::string_view text) {
  // Text longer than a day must have T or a space as its eleventh character, so a day with an
  // extra digit fails here. Only the first ten characters are then judged as a date.
  if (text.size() > 10 && text[10] != 'T' && text[10] != ' ') return false;
  return crop_form::is_calendar_day(text.substr(0, 10));
}

void check_value(const Rule& rule, const nlohmann::json& value) {
  const std::string_view name = rule.name;
  switch (rule.kind) {
    case Kind::kRequiredText:
      // Text with substance goes on to the one_of test below. A wrong kind is refused as not text,
      // and null or blank text gets the rule's own message if it has one.
      if (value.is_string() && !is_blank(value.get_ref<const std::string&>())) break;
      if (!value.is_null() && !value.is_string()) refuse(name, "text");
      if (!rule.blank_message.empty()) throw std::invalid_argument(std::string(rule.blank_message));
      refuse(name, "text that is not blank");
      break;
    case Kind::kText:
      if (!value.is_null() && !value.is_string()) refuse(name, "text");
      break;
    case Kind::kDate:
      if (value.is_null()) break;
      if (!value.is_string()) refuse(name, "a date (YYYY-MM-DD)");
      if (!value.get_ref<const std::string&>().empty() &&
          !is_calendar_date(value.get_ref<const std::string&>())) {
        refuse(name, "a real calendar date (YYYY-MM-DD)");
      }
      break;
    case Kind::kNumber:
    case Kind::kNonNegative:
    case Kind::kPercentage: {
      if (value.is_null()) break;
      if (!value.is_number()) refuse(name, "a number");
      const double number = value.get<double>();
      // NaN compares false with everything and would slip through the range tests below; infinity
      // would pass as 0 or more.
      if (!std::isfinite(number)) refuse(name, "a number");
      if (rule.kind == Kind::kNonNegative && number < 0) refuse(name, "a number of 0 or more");
      if (rule.kind == Kind::kPercentage && (number < 0 || number > 100)) {
        refuse(name, "a percentage from 0 to 100");
      }
      break;
    }
    case Kind::kSwitch:
      if (!value.is_null() && !value.is_boolean() && !value.is_number()) {
        refuse(name, "a boolean");
      }
      break;
  }
  if (!rule.one_of.empty() && value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text.empty() && rule.kind != Kind::kRequiredText) return;
    if (std::find(rule.one_of.begin(), rule.one_of.end(), text) == rule.one_of.end()) {
      refuse(name, "one of " + joined(rule.one_of));
    }
  }
}

void check_record(const nlohmann::json& record, std::span<const Rule> rules) {
  if (!record.is_object()) return;
  for (const Rule& rule : rules) {
    auto found = record.find(rule.name);
    // A missing field is skipped even under kRequiredText, so a partial update may leave out a
    // name, though it may not set it to null.
    if (found != record.end()) check_value(rule, *found);
  }
}

const Rule* find_rule(std::span<const Rule> rules, std::string_view name) {
  auto found =
      std::find_if(rules.begin(), rules.end(), [&](const Rule& rule) { return rule.name == name; });
  // Points into the caller's rules, so it lasts only as long as they do.
  return found == rules.end() ? nullptr : &*found;
}

}  // namespace data::checks
