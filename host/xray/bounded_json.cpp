/*
 * Scans the text for nesting depth and object size before the JSON parser sees it. Text over a
 * limit and text that fails to parse both come back as a discarded value, without an exception.
 */
#include "host/xray/bounded_json.h"

#include <vector>

namespace host {
namespace {

// One linear pass over the brackets outside strings; it does not check that the text is JSON.
bool WithinBounds(std::string_view text) {
  struct Level {
    bool object;
    std::size_t members;
  };
  std::vector<Level> levels;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so that an escaped quote does not end the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '{':
      case '[':
        if (levels.size() >= static_cast<std::size_t>(kMaxJsonDepth)) return false;
        // Members are counted by commas, hence the start at 1: {"a":1,"b":2} has one comma and
        // counts 2. An empty object counts 1 too.
        levels.push_back({c == '{', 1});
        break;
      case '}':
      case ']':
        if (!levels.empty()) levels.pop_back();
        break;
      case ',':
        if (!levels.empty() && levels.back().object &&
            ++levels.back().members > kMaxJsonObjectMembers) {
          return false;
        }
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

XrayJson ParseBoundedJson(std::string_view text) {
  if (!WithinBounds(text)) return XrayJson(XrayJson::value_t::discarded);
  return XrayJson::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace host
