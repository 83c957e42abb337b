/*
 * Counts the device signing in with the others: two others need an allowed count of at least
 * three.
 */
#include "app/logic/controllers/device_limit.h"

namespace app {

bool continueRuleHolds(const std::optional<OverflowDevices>& devices) {
  const std::int64_t others = devices ? static_cast<std::int64_t>(devices->devices.size()) : 0;
  const std::int64_t allowed = devices ? devices->allowedDeviceCount.value_or(1) : 1;
  return others + 1 <= allowed;
}

}  // namespace app
