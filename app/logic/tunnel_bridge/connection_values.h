#pragma once

#include "app/data/models/shared_dashboard.h"

namespace app {

// Process-wide values of connection control, kept in memory for the run. Lives in the Context.
struct ConnectionValues {
  // The account of the last applied dashboard has child protection on; it turns the fallback
  // DNS address into the filtering resolver.
  bool childProtectionEnabled = false;
  // Set by every Xray connect from the server; written into every connect envelope and read by
  // the traffic sender.
  bool needSendTraffic = false;
  // The dashboard the connection controller works with; none before the first one is applied.
  // Shared with the store while it is written out.
  SharedDashboard dashboard;
};

}  // namespace app
