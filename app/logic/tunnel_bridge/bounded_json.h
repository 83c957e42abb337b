#pragma once

#include <cstddef>
#include <string_view>

#include "app/data/models/json_access.h"

namespace app {

// Limits for JSON text that comes from outside the program (server configurations, stored
// rules, channel replies). Deep documents are refused before they are parsed: copying, dumping
// and destroying a value recurse once per level.
struct JsonBounds {
  std::size_t maxBytes;
  int maxDepth;
};

inline constexpr JsonBounds kOutsideJsonBounds{4u * 1024u * 1024u, 64};

// Throws JsonFormatError when the text is longer than maxBytes or its arrays and objects nest
// deeper than maxDepth. Brackets inside strings do not count.
void requireWithinBounds(std::string_view text, JsonBounds bounds = kOutsideJsonBounds);

// requireWithinBounds, then json::parse.
Json parseBounded(std::string_view text, JsonBounds bounds = kOutsideJsonBounds);

}  // namespace app
