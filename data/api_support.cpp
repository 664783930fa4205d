/*
 * Turns loosely typed JSON into checked C++ values, and records into value arrays ready for
 * binding to SQL. Argument and field readers share one lookup, in which a missing key and a null
 * count as the same thing; they differ in the refusal they raise, bad_arg for call arguments and
 * bad_field for record fields. bound_fields builds on the field readers to write a record column
 * by column, while first_or_null and object_with_room help to shape results. No state is kept
 * between calls.
 */
#include "data/api_support.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace data::api {
namespace {

using nlohmann::json;

// The pointer aims into `object`, so it must not outlive that JSON or a change to it. A non-object
// counts as having no fields: required readers then refuse it and optional ones return nullopt.
const json* find(const json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(name);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

// noreturn lets the readers dereference `value` right after their check, with no else branch.
[[noreturn]] void bad_arg(std::string_view name, std::string_view expected) {
  throw std::invalid_argument("invalid argument " + std::string(name) + ": expected " +
                              std::string(expected));
}

[[noreturn]] void bad_field(std::string_view name, std::string_view expected) {
  throw std::invalid_argument("invalid value for " + std::string(name) + ": expected " +
                              std::string(expected));
}

}  // namespace

ipc::Arg required_arg(std::string name, ipc::ArgKind kind) {
  return ipc::Arg{std::move(name), kind, true};
}

ipc::Arg optional_arg(std::string name, ipc::ArgKind kind) {
  return ipc::Arg{std::move(name), kind, false};
}

void add(ipc::Dispatcher& dispatcher, std::string_view operation, std::vector<ipc::Arg> args,
         ipc::Handler handler) {
  dispatcher.add(std::string(kPrefix) + std::string(operation), std::move(args),
                 std::move(handler));
}

std::string string_arg(const json& args, std::string_view name) {
  const json* value = find(args, name);
  if (value == nullptr || !value->is_string()) bad_arg(name, "a string");
  return value->get<std::string>();
}

// Only absence is forgiven: a number under this name is refused, not read as nullopt.
std::optional<std::string> optional_string_arg(const json& args, std::string_view name) {
  const json* value = find(args, name);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) bad_arg(name, "a string");
  return value->get<std::string>();
}

double number_arg(const json& args, std::string_view name) {
  const json* value = find(args, name);
  if (value == nullptr || !value->is_number()) bad_arg(name, "a number");
  return value->get<double>();
}

std::optional<double> optional_number_arg(const json& args, std::string_view name) {
  const json* value = find(args, name);
  if (value == nullptr) return std::nullopt;
  if (!value->is_number()) bad_arg(name, "a number");
  return value->get<double>();
}

bool bool_arg(const json& args, std::string_view name) {
  const json* value = find(args, name);
  if (value == nullptr || !value->is_boolean()) bad_arg(name, "a boolean");
  return value->get<bool>();
}

const json& object_arg(const json& args, std::string_view name) {
  const json* value = find(args, name);
  if (value == nullptr || !value->is_object()) bad_arg(name, "an object");
  return *value;
}

std::optional<std::string> text_field(const json& record, std::string_view name) {
  const json* value = find(record, name);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) bad_field(name, "text");
  return value->get<std::string>();
}

// Only zero-length text is dropped. A string of spaces is kept, since nothing is trimmed here.
std::optional<std::string> nonempty_text_field(const json& record, std::string_view name) {
  auto text = text_field(record, name);
  if (text && text->empty()) return std::nullopt;
  return text;
}

std::optional<double> number_field(const json& record, std::string_view name) {
  const json* value = find(record, name);
  if (value == nullptr) return std::nullopt;
  if (!value->is_number()) bad_field(name, "a number");
  return value->get<double>();
}

std::optional<int> bool_field(const json& record, std::string_view name) {
  const json* value = find(record, name);
  if (value == nullptr) return std::nullopt;
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  // Compared as a double, so 0 and 0.0 give 0, while 0.5, 2 and -1 give 1.
  if (value->is_number()) return value->get<double>() != 0 ? 1 : 0;
  // Strings, arrays and objects end up here, so the text "true" is refused rather than read as 1.
  bad_field(name, "a boolean");
}

// Pushes exactly one value per field, nulls included, so the array lines up with a statement's
// placeholders as long as `fields` follows the same column order.
json bound_fields(const json& record, std::span<const Field> fields, EmptyText empty_text) {
  json values = json::array();
  for (const Field& field : fields) {
    auto found = record.find(field.name);
    // Matters only to the switch and number cases; the two text kinds treat "" by their own rule.
    // Under kRefused this stays false, and "" in a number field reaches number_field, which
    // throws.
    const bool absent = empty_text == EmptyText::kAbsent && found != record.end() &&
                        found->is_string() && found->get_ref<const std::string&>().empty();
    switch (field.kind) {
      case FieldKind::kText:
        values.push_back(nullable(text_field(record, field.name)));
        break;
      case FieldKind::kNonemptyText:
        values.push_back(nullable(nonempty_text_field(record, field.name)));
        break;
      case FieldKind::kSwitch:
        // `absent` has to be tested first, because bool_field would throw on the empty string.
        values.push_back(absent ? 0 : bool_field(record, field.name).value_or(0));
        break;
      case FieldKind::kNumber:
        // The stored value keeps its kind, so integers stay integral.
        if (absent || !number_field(record, field.name)) {
          values.push_back(nullptr);
        } else {
          // number_field has just found a number under this name, so `found` cannot be end() here.
          values.push_back(*found);
        }
        break;
    }
  }
  return values;
}

nlohmann::ordered_json first_or_null(const nlohmann::ordered_json& rows) {
  if (rows.is_array() && !rows.empty()) return rows.front();
  return nullptr;
}

// Chosen for temporaries, such as a select passed straight in. A caller that moves a named result
// must not read its first row afterwards.
nlohmann::ordered_json first_or_null(nlohmann::ordered_json&& rows) {
  if (rows.is_array() && !rows.empty()) return std::move(rows.front());
  return nullptr;
}

nlohmann::ordered_json object_with_room(std::size_t members) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  // ordered_json keeps its members in a vector, so this sets slots aside without adding keys.
  // Going past `members` still works but reallocates.
  object.get_ref<nlohmann::ordered_json::object_t&>().reserve(members);
  return object;
}

void refuse_unknown_fields(const nlohmann::json& record, std::span<const std::string_view> known,
                           std::string_view what) {
  // Plain json iterates in key order, so of several unknown fields the alphabetically first is
  // named. Values are not looked at: an unknown field holding null is refused too.
  for (const auto& [field, value] : record.items()) {
    if (std::find(known.begin(), known.end(), field) == known.end()) {
      throw std::invalid_argument("unknown field \"" + field + "\" for " + std::string(what));
    }
  }
}

}  // namespace data::api
