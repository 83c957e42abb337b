#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace app {

// (value text, unit) for the traffic views; the decimal point is always ".", whatever the
// locale. B with no decimals, KB and MB with one, GB with two.
std::pair<std::string, std::string> formatBytes(double bytes);
// B/s as a whole number, KB/s and MB/s with one decimal (1048575 gives 1024.0 KB/s).
std::pair<std::string, std::string> formatSpeed(std::int64_t bytesPerSecond);

}  // namespace app
