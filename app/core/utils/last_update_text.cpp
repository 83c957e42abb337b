/*
 * Turns the age of the last refresh into a translated sentence, taking the largest unit that fits
 * at least once and passing its whole count on.
 */
#include "app/core/utils/last_update_text.h"

namespace app {

std::optional<std::string> generateLastUpdateServersText(const std::optional<QDateTime>& lastUpdate,
                                                         const QDateTime& now,
                                                         const UtilServices& services) {
  if (!lastUpdate || !lastUpdate->isValid()) return services.translate("updateConnections");
  const qint64 seconds = lastUpdate->secsTo(now);
  // The remainder is dropped: 5 h 59 min counts as 5 hours. A refresh later than now gives a
  // negative age, hence no text.
  const qint64 hours = seconds / 3600;
  if (hours < 6) return std::nullopt;
  const qint64 days = seconds / 86400;
  // One sentence per unit, so each language words it and places the count its own way.
  if (days >= 365) return services.translatePlural("lastUpdatedYearsAgo", days / 365, {});
  // Months are a flat 30 days, so 364 days reads as 12 months.
  if (days >= 30) return services.translatePlural("lastUpdatedMonthsAgo", days / 30, {});
  if (days >= 7) return services.translatePlural("lastUpdatedWeeksAgo", days / 7, {});
  if (days >= 1) return services.translatePlural("lastUpdatedDaysAgo", days, {});
  return services.translatePlural("lastUpdatedHoursAgo", hours, {});
}

}  // namespace app
