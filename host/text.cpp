/*
 * Converts between UTF-8 and UTF-16 one code point at a time and decides what malformed input
 * becomes. Both UTF-16 overloads go through Convert and differ in its strict flag: one unpaired
 * surrogate discards the whole text in one and costs a single replacement in the other.
 * Utf8ToUtf16 is lenient and consumes at least one byte per round, so it ends on any input.
 */
#include "host/text.h"

#include <cstdint>
#include <optional>

namespace host {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Picks the shortest form; the lead byte carries the top bits and each later byte six more. U+20AC
// gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// Converts; an unpaired surrogate becomes U+FFFD, or ends the conversion when `strict`.
std::optional<std::string> Convert(std::u16string_view text, bool strict) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The bounds test makes a high surrogate
    // at the very end count as unpaired.
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      const char32_t code_point =
          0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      AppendUtf8(out, code_point);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      if (strict) return std::nullopt;
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

void AppendUtf16(std::u16string& out, char32_t code_point) {
  if (code_point < 0x10000) {
    out += static_cast<char16_t>(code_point);
  } else {
    // Leaves 20 bits, ten for each half: U+1F600 becomes 0xF600, which splits into 0x3D and 0x200,
    // so D83D DE00.
    code_point -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code_point >> 10));
    out += static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
  }
}

}  // namespace

std::string Utf16ToUtf8(const char16_t* text) {
  if (text == nullptr) return {};
  return Convert(std::u16string_view(text), /*strict=*/true).value_or(std::string());
}

// The dereference relies on Convert returning nothing only in strict mode.
std::string Utf16ToUtf8(std::u16string_view text) { return *Convert(text, /*strict=*/false); }

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::size_t i = 0;
  while (i < text.size()) {
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t code_point = 0;
    // The allowed range of the second byte keeps out overlong forms, surrogates and values
    // above U+10FFFF.
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code_point = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code_point = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      // Stray continuation bytes, C0, C1 and F5 upwards cannot start a sequence, so each is
      // replaced alone.
      out += static_cast<char16_t>(kReplacement);
      ++i;
      continue;
    }
    // Take continuation bytes while they fit; a sequence cut short is one replacement.
    std::size_t taken = 1;
    while (taken < length && i + taken < text.size()) {
      const std::uint8_t next = byte(i + taken);
      const bool fits = taken == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
      if (!fits) break;
      code_point = (code_point << 6) | (next & 0x3F);
      ++taken;
    }
    // The byte that did not fit is not consumed. E2 82 41 stops with two bytes taken, writes one
    // U+FFFD, and the next round reads 41 as "A".
    AppendUtf16(out, taken == length ? code_point : kReplacement);
    i += taken;
  }
  return out;
}

}  // namespace host
