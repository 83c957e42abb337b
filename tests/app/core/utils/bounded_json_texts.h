// JSON texts at the edges of the readers' bounds: lists nested `depth` deep, and objects of
// `members` members.
#pragma once

#include <string>

namespace app::test_texts {

inline std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

inline std::string objectWith(int members, const char* key = "k") {
  std::string text = "{";
  for (int i = 0; i < members; ++i)
    text += std::string(i ? ",\"" : "\"") + key + std::to_string(i) + "\":[1,2]";
  return text + "}";
}

}  // namespace app::test_texts
