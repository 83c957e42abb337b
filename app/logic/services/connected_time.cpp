/*
 * Turns a connection's start time into stored text, reads it back as elapsed seconds and formats
 * those for display.
 */
#include "app/logic/services/connected_time.h"

#include <cstdio>
#include <cstdlib>

#include "app/data/storage/shared_store.h"

namespace app {

std::string formatConnectedTime(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[48];
  // 3725 seconds give 1 hour, 125 / 60 = 2 minutes and 5 seconds: "1:02:05".
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
  return text;
}

std::string connectionStartText(const QDateTime& now) {
  const QDateTime local = now.toLocalTime();
  const int offset = local.offsetFromUtc();
  // The sign is written separately, so the divisions work on a positive number: -12600 gives
  // "-03:30".
  const int magnitude = std::abs(offset);
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 3600,
                magnitude % 3600 / 60);
  const QDate d = local.date();
  const QTime t = local.time();
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year(), d.month(),
                d.day(), t.hour(), t.minute(), t.second(), t.msec());
  return std::string(text) + zone;
}

std::int64_t elapsedSeconds(const std::optional<std::string>& storedStart, const QDateTime& now) {
  if (!storedStart) return 0;
  const auto start = SharedStore::parseTime(*storedStart);
  if (!start || !start->isValid()) return 0;
  // Negative when the clock was set back past the start; formatConnectedTime shows that as zero.
  const qint64 ms = start->msecsTo(now);
  return ms / 1000;
}

}  // namespace app
