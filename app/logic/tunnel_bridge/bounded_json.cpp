/*
 * Checks JSON text against a size and a nesting limit before it is parsed, so that json::parse
 * only gets documents within the given bounds.
 */
#include "app/logic/tunnel_bridge/bounded_json.h"

#include "app/core/utils/json_limits.h"

namespace app {

void requireWithinBounds(std::string_view text, JsonBounds bounds) {
  json_limits::Bounds limits;
  limits.maxBytes = bounds.maxBytes;
  limits.maxDepth = bounds.maxDepth;
  if (const auto why = json_limits::exceeded(text, limits)) throw JsonFormatError(*why);
}

Json parseBounded(std::string_view text, JsonBounds bounds) {
  requireWithinBounds(text, bounds);
  return json::parse(text);
}

}  // namespace app
