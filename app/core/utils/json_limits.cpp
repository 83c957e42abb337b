#include "app/core/utils/json_limits.h"

#include <cstring>
#include <vector>

namespace app {
namespace json_limits {

bool holdsNul(std::string_view text) {
  return !text.empty() && std::memchr(text.data(), '\0', text.size()) != nullptr;
}

std::optional<std::string> exceeded(std::string_view text, const Bounds& bounds) {
  if (text.size() > bounds.maxBytes) return "the document is larger than the limit";
  // A NUL byte is no part of any JSON text; a reader that stopped there would take what
  // precedes it for the whole document.
  if (holdsNul(text)) return "the document holds a NUL byte";
  // For each open container: whether it is an object, and the commas between its members.
  struct Open {
    bool object;
    std::size_t commas;
  };
  std::vector<Open> open;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '{':
      case '[':
        if (open.size() >= static_cast<std::size_t>(bounds.maxDepth))
          return "the document is nested deeper than the limit";
        open.push_back({c == '{', 0});
        break;
      case '}':
      case ']':
        if (!open.empty()) open.pop_back();
        break;
      case ',':
        if (!open.empty() && open.back().object && ++open.back().commas >= bounds.maxObjectMembers)
          return "an object has more members than the limit";
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace json_limits

namespace json {

std::optional<nlohmann::ordered_json> parseBounded(std::string_view text) {
  if (json_limits::exceeded(text)) return std::nullopt;
  auto value = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr,
                                             /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace json
}  // namespace app
