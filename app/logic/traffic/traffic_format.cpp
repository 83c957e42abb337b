/*
 * Formats byte counts and speeds as a number and a unit. The unit is picked from the unrounded
 * value in steps of 1024, and fixed() then writes the digits.
 */
#include "app/logic/traffic/traffic_format.h"

#include <charconv>
#include <cmath>

namespace app {

namespace {

// Fixed-point text rounded to the nearest, independent of the C and Qt locales.
std::string fixed(double value, int decimals) {
  // NaN and infinity are written as zero, with the decimals of the chosen unit.
  if (!std::isfinite(value)) value = 0;
  char text[64];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  // A number too long for the buffer gives "0".
  if (result.ec != std::errc()) return "0";
  return std::string(text, result.ptr);
}

}  // namespace

std::pair<std::string, std::string> formatBytes(double x) {
  // 1023 gives "1023" and "B", while 1536 gives "1.5" and "KB".
  if (x < 1024) return {fixed(x, 0), "B"};
  if (x < 1048576) return {fixed(x / 1024, 1), "KB"};
  if (x < 1073741824) return {fixed(x / 1048576, 1), "MB"};
  return {fixed(x / 1073741824, 2), "GB"};
}

std::pair<std::string, std::string> formatSpeed(std::int64_t n) {
  if (n < 1024) return {std::to_string(n), "B/s"};
  if (n > 1048575) return {fixed(static_cast<double>(n) / 1048576, 1), "MB/s"};
  return {fixed(static_cast<double>(n) / 1024, 1), "KB/s"};
}

}  // namespace app
