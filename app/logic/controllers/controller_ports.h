#pragma once

#include "app/data/models/shared_dashboard.h"

namespace app {

// Calls of the connection controller into its other parts (fast connect, the account flows).
// Each is held by the Context under its own type; until one is there the call does nothing.

// The fast-connect entry.
class FastConnectPort {
 public:
  virtual ~FastConnectPort() = default;
  virtual void prepareForCheckingConnection(bool navigate) = 0;
};

// Applies a dashboard document to the controller and the screens; it is handed over, never
// copied.
class DashboardStatesPort {
 public:
  virtual ~DashboardStatesPort() = default;
  virtual void handleDashboardStates(bool showLoading, bool navigate, bool refreshServers,
                                     bool reconnectIfPossible, SharedDashboard dashboard) = 0;
};

}  // namespace app
