#include "core/call_body.h"

namespace ipc {

bool nesting_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > limit) return false;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

std::variant<Call, std::string> parse_call(std::string_view text) {
  if (!nesting_within(text, kMaxCallDepth)) {
    return "malformed request: the body nests deeper than " + std::to_string(kMaxCallDepth) +
           " levels";
  }
  nlohmann::json body = nlohmann::json::parse(text, nullptr, false);
  if (body.is_discarded()) return std::string("malformed request: the body is not valid JSON");
  auto cmd = body.is_object() ? body.find("cmd") : body.end();
  if (!body.is_object() || cmd == body.end() || !cmd->is_string()) {
    return std::string(R"(malformed request: expected {"cmd": string, "args": object})");
  }
  Call call{std::move(cmd->get_ref<std::string&>()), nullptr};
  if (auto args = body.find("args"); args != body.end()) call.args = std::move(*args);
  return call;
}

}  // namespace ipc
