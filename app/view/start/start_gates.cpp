/*
 * Decides at start-up whether the stored caches are stale and which application name the dashboard
 * reads use.
 */
#include "app/view/start/start_gates.h"

namespace app {

bool cacheNeedsClearing(std::string_view storedCacheVersion) {
  return storedCacheVersion != kCacheVersion;
}

std::string appNameAfterGate(std::string_view storedName, std::string_view currentName) {
  return std::string(storedName.empty() ? currentName : storedName);
}

}  // namespace app
