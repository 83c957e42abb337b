/*
 * Decodes through a 256-entry lookup table in two stages: a fast loop over whole groups of four
 * characters, then a slower one over the last one to four, where padding or a short group may
 * occur. When it gives none, the output may already hold the bytes of earlier groups.
 */
#include "app/core/utils/strict_base64.h"

#include <array>
#include <cstdint>

namespace app {

namespace {

// Real values are 0 to 63, so this bit is free to mark a bad character, and OR-ing four values
// shows whether one of them was bad.
constexpr std::uint8_t kInvalid = 0x80;

constexpr std::array<std::uint8_t, 256> makeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  for (int i = 0; i < 26; ++i) {
    table['A' + i] = static_cast<std::uint8_t>(i);
    table['a' + i] = static_cast<std::uint8_t>(26 + i);
  }
  for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::uint8_t>(52 + i);
  table['+'] = 62;
  table['/'] = 63;
  return table;
}

constexpr std::array<std::uint8_t, 256> kTable = makeTable();

// The cast keeps characters above 127 from becoming negative indexes.
std::uint8_t valueOf(char c) { return kTable[static_cast<unsigned char>(c)]; }

}  // namespace

std::optional<std::size_t> decodeStrictBase64(std::string_view text, char* out) {
  const std::size_t size = text.size();
  const char* in = text.data();
  std::size_t written = 0;
  std::size_t i = 0;
  // Whole groups of four, but never the last one, which may hold the padding.
  for (; i + 4 < size; i += 4) {
    const std::uint32_t a = valueOf(in[i]);
    const std::uint32_t b = valueOf(in[i + 1]);
    const std::uint32_t c = valueOf(in[i + 2]);
    const std::uint32_t d = valueOf(in[i + 3]);
    if ((a | b | c | d) & kInvalid) return std::nullopt;  // "=" is only allowed at the end
    // Four 6-bit values make three bytes: "TWFu" is 19, 22, 5, 46, giving 77, 97, 110, or "Man".
    const std::uint32_t bits = a << 18 | b << 12 | c << 6 | d;
    out[written] = static_cast<char>(bits >> 16);
    out[written + 1] = static_cast<char>(bits >> 8);
    out[written + 2] = static_cast<char>(bits);
    written += 3;
  }
  // The rest, one character at a time, as Qt's loop reads it.
  std::uint32_t buffer = 0;
  int bits = 0;
  for (; i < size; ++i) {
    const std::uint8_t value = valueOf(in[i]);
    if (value & kInvalid) {
      if (in[i] != '=' || size % 4 != 0) return std::nullopt;
      // Padding ends the text: either this "=" is the last character, or it is the last but one
      // and another follows.
      if (i == size - 1) break;
      if (i == size - 2 && in[size - 1] == '=') break;
      return std::nullopt;
    }
    buffer = buffer << 6 | value;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out[written++] = static_cast<char>(buffer >> bits);
      // Keeps just the bits not yet written: in "TQ==" the first two characters hold 12 bits, 8 go
      // out as "M" and 4 stay.
      buffer &= (1u << bits) - 1;
    }
  }
  return written;
}

}  // namespace app
