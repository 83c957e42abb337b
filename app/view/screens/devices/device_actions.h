#pragma once

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

#include "app/data/models/user.h"

namespace app {

class MainController;

// The device-limit screen's continue rule: the other devices listed plus the one signing in
// stay within the allowed count. An answer without a count allows only this device.
bool continueRuleHolds(const std::optional<OverflowDevices>& devices);

// The continue button: fetches the dashboard (with the loading mask, even while another fetch
// runs) when the rule holds, else does nothing.
void pressContinue(MainController& main);

// Ends one device's session. On the devices screen the list shown is the dashboard user's own,
// so a removal also leaves the dashboard's list.
QCoro::Task<> endDeviceSession(MainController& main, std::string id, bool mirrorInDashboard);
// Ends every other session; on the devices screen the dashboard's list keeps only this device.
QCoro::Task<> endOtherSessions(MainController& main, bool mirrorInDashboard);

}  // namespace app
