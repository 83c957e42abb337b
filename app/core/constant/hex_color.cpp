/*
 * Converts between colour texts and 32-bit ARGB values. Reading first cleans the text and fills in
 * a missing alpha, then gathers the digits four bits at a time; writing prints a fixed width.
 */
#include "app/core/constant/hex_color.h"

#include <cstdio>

#include "app/core/utils/json_errors.h"

namespace app {

Argb hexColor(std::string_view text) {
  std::string digits;
  digits.reserve(text.size());
  for (char c : text) {
    if (c == '#') continue;
    digits += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  // "#ff0000" becomes "FFFF0000", but shorter forms get no alpha: "F00" is read as 0x00000F00,
  // which is fully transparent.
  if (digits.size() == 6) digits = "FF" + digits;
  // Eight digits fill the 32 bits exactly, so the shifts below lose nothing.
  if (digits.empty() || digits.size() > 8) {
    throw JsonFormatError("not a colour: \"" + std::string(text) + "\"");
  }
  Argb value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      throw JsonFormatError("not a colour: \"" + std::string(text) + "\"");
    }
    value = (value << 4) | static_cast<Argb>(d);
  }
  return value;
}

std::string colorToHexString(Argb color) {
  // Eight digits and the terminating zero.
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(color));
  return buf;
}

}  // namespace app
