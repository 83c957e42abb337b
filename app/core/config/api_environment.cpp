/*
 * Builds the https base URL of the API from the fetched host or, when that is empty, from a
 * built-in host chosen by the flavour's position.
 */
#include "app/core/config/api_environment.h"

#include <algorithm>

namespace app {

QString getApiWithFlavor(const ApiEnvironment& environment, const QString& remoteBase) {
  QString host = remoteBase;
  if (host.isEmpty()) {
    const int index = static_cast<int>(environment.currentAppFlavor);
    // Positions 0 and 1 pick host 0, positions 2 and 3 host 1, later ones host 2; a shorter list
    // gives its last entry.
    const std::size_t pick = index <= 1 ? 0 : index <= 3 ? 1 : 2;
    // Must come before the next line, where size() - 1 of an empty list would wrap round.
    if (environment.baseUrls.empty()) return {};
    host = environment.baseUrls[std::min(pick, environment.baseUrls.size() - 1)].domain;
  }
  return QStringLiteral("https://") + host + QLatin1Char('/') + environment.apiPathSegment +
         QStringLiteral("/client");
}

}  // namespace app
