// Small helpers shared by the data modules and their *_api.cpp files: one way to register a data
// operation on the dispatcher and one set of argument/field converters, so every operation checks
// its input and words its refusals the same way.
//
// The dispatcher has already checked presence and kind of each declared argument before a
// handler runs; the converters check again so a handler never trusts its input blindly and a
// wrong kind is an error, never a crash.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/dispatcher.h"

namespace data::api {

inline constexpr char kPrefix[] = "plugin:data|";

// Argument declarations for add(): required ones must be present and non-null with the kind;
// optional ones may be absent or null.
ipc::Arg required_arg(std::string name, ipc::ArgKind kind = ipc::ArgKind::kString);
ipc::Arg optional_arg(std::string name, ipc::ArgKind kind = ipc::ArgKind::kString);

// Registers `operation` as "plugin:data|<operation>".
void add(ipc::Dispatcher& dispatcher, std::string_view operation, std::vector<ipc::Arg> args,
         ipc::Handler handler);

// Call arguments. Throw std::invalid_argument "invalid argument <name>: expected <kind>" when
// a required value is absent/null or of another kind.
std::string string_arg(const nlohmann::json& args, std::string_view name);
std::optional<std::string> optional_string_arg(const nlohmann::json& args, std::string_view name);
double number_arg(const nlohmann::json& args, std::string_view name);
std::optional<double> optional_number_arg(const nlohmann::json& args, std::string_view name);
bool bool_arg(const nlohmann::json& args, std::string_view name);
// The object itself (a reference into `args`).
const nlohmann::json& object_arg(const nlohmann::json& args, std::string_view name);

// Throws std::invalid_argument "unknown field \"<name>\" for <what>" for the first key of
// `record` that is not in `known`, so a misspelt field is refused rather than silently dropped.
void refuse_unknown_fields(const nlohmann::json& record, std::span<const std::string_view> known,
                           std::string_view what);

// Record fields (rows and records passed as objects). Absent and null read as nullopt; a value
// of another kind throws "invalid value for <name>: expected <kind>".
std::optional<std::string> text_field(const nlohmann::json& record, std::string_view name);
// As text_field, but an empty string also reads as nullopt (optional text written as NULL).
std::optional<std::string> nonempty_text_field(const nlohmann::json& record, std::string_view name);
std::optional<double> number_field(const nlohmann::json& record, std::string_view name);
// true/false and numbers (non-zero = 1) become 1/0 for storage.
std::optional<int> bool_field(const nlohmann::json& record, std::string_view name);

// How a record field is bound when a whole record is written column by column.
enum class FieldKind {
  kText,          // text or NULL
  kNonemptyText,  // as kText, but empty text is stored as NULL
  kSwitch,        // true/false or a number, stored 1/0; absent or null stored 0
  kNumber,        // integer or real, kept as given; absent or null stored NULL
};

struct Field {
  std::string_view name;
  FieldKind kind;
};

// Whether empty text in a switch or number field reads as absent or is refused.
enum class EmptyText { kRefused, kAbsent };

// The bound values of `record`'s `fields`, in their order, checking each field's type (throws as
// the field readers above). `record` must be an object.
nlohmann::json bound_fields(const nlohmann::json& record, std::span<const Field> fields,
                            EmptyText empty_text);

// Binding helper: nullopt -> JSON null, otherwise the value.
template <typename T>
nlohmann::json nullable(const std::optional<T>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// The first row of a select result, or null when it has none.
nlohmann::ordered_json first_or_null(const nlohmann::ordered_json& rows);
// The same, taking the row out of a result nobody keeps instead of copying it.
nlohmann::ordered_json first_or_null(nlohmann::ordered_json&& rows);

// An empty object with room for `members` members: adding to an ordered object copies the
// members already there each time it grows, whole rows included.
nlohmann::ordered_json object_with_room(std::size_t members);

}  // namespace data::api
