/*
 * Rewrites a text for the log in one pass from front to back. EscapeForLog has Utf8Sequence decode
 * the sequence at the front, decides by the code point whether to copy its bytes or have AppendHex
 * write an escape, and then removes those bytes. Each turn removes at least one byte, so the loop
 * ends.
 */
#include "host/log_escape.h"

#include <cstdint>
#include <cstdio>

namespace host {
namespace {

void AppendHex(std::string& out, const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  out += text;
}

// The length of the well-formed UTF-8 sequence at the start of `text` and its code point, or 0.
size_t Utf8Sequence(std::string_view text, char32_t* code_point) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  // Read without a size check, so `text` must not be empty.
  const uint8_t lead = byte(0);
  size_t length;
  char32_t value;
  uint8_t low = 0x80, high = 0xbf;  // allowed range of the second byte
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    value = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    value = lead & 0x0f;
    if (lead == 0xe0) low = 0xa0;   // no overlong forms
    if (lead == 0xed) high = 0x9f;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const uint8_t b = byte(i);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xbf)) return 0;
    // Each further byte adds six bits: E2 82 AC gives 0x02, then 0x82, then 0x20AC.
    value = (value << 6) | (b & 0x3f);
  }
  *code_point = value;
  return length;
}

}  // namespace

std::string EscapeForLog(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t code_point = 0;
    const size_t length = Utf8Sequence(text, &code_point);
    if (length == 0) {
      // Only this one byte is given up, so decoding resumes at the next: the bytes C2 41 become
      // "\xc2A".
      AppendHex(out, "\\x%02x", static_cast<uint8_t>(text[0]));
      text.remove_prefix(1);
      continue;
    }
    if (code_point < 0x20 || code_point == 0x7f) {
      AppendHex(out, "\\x%02x", static_cast<unsigned>(code_point));
    } else if (code_point >= 0x80 && code_point <= 0x9f) {
      AppendHex(out, "\\u%04x", static_cast<unsigned>(code_point));
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace host
