#pragma once

#include <string>

namespace app {

// What reading a dashboard notes for the rest of the process. Lives in the Context.
struct DashboardValues {
  bool usernameEmpty = false;
  std::string v2rayPingTestLink;
  // The product's own name until the server gives one (shown in the title, the tray and the
  // splash).
  std::string currentAppName = "Orvanta";
};

}  // namespace app
