#pragma once

namespace app {

// The home screen's after-frame flags, one set per process (looked up in the Context, all false
// at start). The update screen sets `updateScreenClosed` when it closes; the home screen then
// shows the in-app notices once.
struct HomeScreenFlags {
  bool updateCheckStarted = false;
  bool updateNotificationsShown = false;
  bool updateScreenClosed = false;
};

}  // namespace app
