#pragma once

#include <string>
#include <string_view>

namespace app {

// The cache version a dashboard stores; any other stored text means the caches are stale.
inline constexpr std::string_view kCacheVersion = "2.4.0";

// Whether the stored cache version calls for clearing the caches (anything but exactly
// "2.4.0", the empty text of a first run included).
bool cacheNeedsClearing(std::string_view storedCacheVersion);

// The application name after the gate: the stored name when it is not empty, else the current.
std::string appNameAfterGate(std::string_view storedName, std::string_view currentName);

}  // namespace app
