/*
 * Limits the size and nesting of JSON text with one scan that builds nothing, so that the parser
 * never starts on text beyond the bounds; malformed text is left for the parser to refuse.
 */
#include "app/logic/plugin_port/bounded_json.h"

namespace app {

void requireWithinBounds(std::string_view text, JsonBounds bounds) {
  if (text.size() > bounds.maxBytes) throw JsonFormatError("the JSON text is too long");
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string
      // and brackets inside strings are not counted.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      // With a limit of 4, the fifth bracket open at once throws.
      if (++depth > bounds.maxDepth) throw JsonFormatError("the JSON text nests too deeply");
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
}

Json parseBounded(std::string_view text, JsonBounds bounds) {
  requireWithinBounds(text, bounds);
  return json::parse(text);
}

}  // namespace app
