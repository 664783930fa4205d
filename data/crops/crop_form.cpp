/*
 * Turns loosely typed form JSON into optional C++ values, where nullopt means there is nothing to
 * store. The readers build on each other: a shared lookup feeds the text and number readers, and
 * the trimmed and nonzero variants narrow those results further. A value of the wrong JSON kind
 * throws, while text that does not read as a number quietly becomes nullopt. The readers do not
 * notice unknown keys or a form that is not an object, so check_keys has to be called separately
 * for that.
 */
#include "data/crops/crop_form.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace data::crop_form {
namespace {

using nlohmann::json;

// Folds an absent key and an explicit null into nullptr. The pointer leads into `form`, so it
// lasts only while the form is alive and unchanged.
const json* find(const json& form, std::string_view key) {
  auto found = form.find(key);
  if (found == form.end() || found->is_null()) return nullptr;
  return &*found;
}

[[noreturn]] void bad_value(std::string_view key, std::string_view expected) {
  throw std::invalid_argument("invalid value for " + std::string(key) + ": expected " +
                              std::string(expected));
}

std::optional<double> parse_number(std::string_view text) {
  const std::string trimmed_text = trim(text);
  if (trimmed_text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(trimmed_text.c_str(), &end);
  // The whole text must be consumed: "12kg" stops at the k and is unreadable, not 12. The finite
  // check drops "inf", "nan" and overflowing input such as "1e999".
  if (end != trimmed_text.c_str() + trimmed_text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

void check_keys(const json& form, std::string_view what,
                std::initializer_list<std::string_view> known) {
  if (!form.is_object()) {
    throw std::invalid_argument("invalid " + std::string(what) + ": expected an object");
  }
  for (const auto& [key, value] : form.items()) {
    bool found = false;
    for (std::string_view name : known) found = found || name == key;
    if (!found) throw std::invalid_argument("unknown field " + key);
  }
}

std::string trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> text(const json& form, std::string_view key) {
  const json* value = find(form, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) bad_value(key, "text");
  return value->get<std::string>();
}

std::optional<std::string> trimmed(const json& form, std::string_view key) {
  auto value = text(form, key);
  if (!value) return std::nullopt;
  std::string result = trim(*value);
  if (result.empty()) return std::nullopt;
  return result;
}

std::optional<double> number(const json& form, std::string_view key) {
  const json* value = find(form, key);
  if (value == nullptr) return std::nullopt;
  if (value->is_number()) {
    const double result = value->get<double>();
    return std::isfinite(result) ? std::optional<double>(result) : std::nullopt;
  }
  if (value->is_string()) return parse_number(value->get_ref<const std::string&>());
  // Booleans, arrays and objects end here. bad_value is [[noreturn]], so no return is needed after
  // it.
  bad_value(key, "a number");
}

std::optional<double> nonzero_number(const json& form, std::string_view key) {
  auto value = number(form, key);
  if (!value || *value == 0) return std::nullopt;
  return value;
}

std::optional<long long> nonzero_integer(const json& form, std::string_view key) {
  auto value = number(form, key);
  if (!value) return std::nullopt;
  // The cut comes before the zero test, so 0.9 becomes 0 and reads as nullopt, while -3.7 gives
  // -3. The 9e15 bound lies below 2^53, where a double still holds every whole number exactly, and
  // keeps the cast within long long.
  const double whole = std::trunc(*value);
  if (whole == 0 || std::fabs(whole) > 9e15) return std::nullopt;
  return static_cast<long long>(whole);
}

std::string plain_number(double value) {
  // Fixed notation writes out every place, so very large or tiny doubles need over 300 characters;
  // 400 holds the longest of them.
  char buffer[400];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return std::to_string(value);
  return std::string(buffer, end);
}

bool is_calendar_day(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  const std::string_view pieces[3] = {text.substr(0, 4), text.substr(5, 2), text.substr(8, 2)};
  for (int index = 0; index < 3; ++index) {
    // Digits are checked first because from_chars would accept a minus sign. After this check four
    // digits at most remain, so its result needs no test.
    for (char digit : pieces[index]) {
      if (digit < '0' || digit > '9') return false;
    }
    std::from_chars(pieces[index].data(), pieces[index].data() + pieces[index].size(),
                    parts[index]);
  }
  const int year = parts[0], month = parts[1], day = parts[2];
  // The month must be in range before it indexes kDays below.
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Century years are leap only when divisible by 400: 2000-02-29 passes, while 1900-02-29 gets a
  // last day of 28 and fails.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = month == 2 && leap ? 29 : kDays[month - 1];
  return day <= last;
}

}  // namespace data::crop_form
