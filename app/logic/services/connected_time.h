#pragma once

#include <QDateTime>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// "H:MM:SS": hours unpadded, minutes and seconds with two digits (307 gives "0:05:07").
std::string formatConnectedTime(std::int64_t seconds);

// The connection start time as stored: local time with its UTC offset
// ("2026-10-25T02:30:00.000+02:00"), so that the elapsed time survives a daylight-saving change.
std::string connectionStartText(const QDateTime& now);

// Whole seconds (truncated) from the stored start time to `now`; 0 when the text is missing or
// unreadable. A text without an offset is read as local time.
std::int64_t elapsedSeconds(const std::optional<std::string>& storedStart, const QDateTime& now);

}  // namespace app
