#pragma once

#include <optional>

#include "app/data/models/user.h"

namespace app {

// The device-limit screen's continue rule: the other devices listed plus the one signing in
// stay within the allowed count. An answer without a count allows only this device.
bool continueRuleHolds(const std::optional<OverflowDevices>& devices);

}  // namespace app
