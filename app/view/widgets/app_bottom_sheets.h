#pragma once

#include <QString>
#include <functional>

#include "app/data/models/dashboard_items.h"

class QWidget;

namespace app {

class Context;
class OverlayHost;
class ModalRoute;

// The notice sheet's title: a title longer than 27 characters shows as its first 27 followed by
// "..."; characters are counted as code points, so a cut never splits a surrogate pair.
QString noticeSheetTitle(const QString& title);

// The handle bar at the top of a bottom sheet's panel: 55 w by 5 h, rounded, in the sheet's
// text colour at 20 %.
QWidget* makeSheetHandleBar(Context& context, QWidget* parent);

// The in-app notification sheet (blurred backdrop, closes on a tap outside, on a drag down and
// on "close"); null when the notice has neither a title nor a body.
ModalRoute* showInAppNotifBottomSheet(Context& context, OverlayHost& host,
                                      const InAppNotification& notice);

// The retry-or-exit sheet: neither a tap outside nor a drag closes it; "retry" calls onRetry and
// closes it, "exit" quits as the tray's exit does (AppQuit: the tunnel stopped first) and ends
// the process with code 1 (ProcessExit).
ModalRoute* showRetryBottomSheet(Context& context, OverlayHost& host,
                                 std::function<void()> onRetry);

}  // namespace app
