#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// A colour as a 32-bit ARGB value, alpha in the top byte (the layout of QRgb).
using Argb = std::uint32_t;

// The colour of a colour text: upper-cased, every "#" removed, six digits get the opaque alpha
// "FF" in front, and the rest is read as hexadecimal ARGB. Throws JsonFormatError when the text
// is not one to eight hexadecimal digits.
Argb hexColor(std::string_view text);

// Eight lower-case hexadecimal digits, alpha first ("ffff0000" for opaque red).
std::string colorToHexString(Argb color);

}  // namespace app
