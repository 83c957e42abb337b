#pragma once

#include <string>

namespace app {

struct OverflowDevices;

// Calls from the backend client up to the connection controller, which lies in a layer above
// the network layer. The controller registers its implementation in the Context; tests place
// recording fakes there.
class MainControllerPort {
 public:
  virtual ~MainControllerPort() = default;
  // The tunnel status is SUCCESS (connected).
  virtual bool isVpnConnected() = 0;
  // Toggles with its defaults; while connected this disconnects.
  virtual void toggleVpn() = 0;
  // The device-limit answer: disconnect when connected, keep its token, open the limit screen.
  virtual void goForceToRestrictDevice(const OverflowDevices& devices) = 0;
  // Tells the controller's listeners to rebuild.
  virtual void notifyListeners() = 0;
};

// The end of a signed-in session that the backend refused (its first 401): what follows (the
// tunnel stopped, the local cache cleared, the sign-in screen) is decided above the network
// layer. Called on the UI thread, once per session.
class SessionExpiry {
 public:
  virtual ~SessionExpiry() = default;
  virtual void sessionExpired() = 0;
};

// Named-route navigation.
class NavigationPort {
 public:
  virtual ~NavigationPort() = default;
  // Replaces every route by the named one.
  virtual void offAllNamed(const std::string& route) = 0;
};

// The application's root view.
class AppRebuildPort {
 public:
  virtual ~AppRebuildPort() = default;
  // Forces a rebuild of the whole user interface.
  virtual void forceAppRebuild() = 0;
};

}  // namespace app
