#pragma once

#include <string>

namespace app {

// What reading a dashboard notes for the rest of the process. Lives in the Context.
struct DashboardValues {
  bool usernameEmpty = false;
  std::string v2rayPingTestLink;
  std::string currentAppName;
};

}  // namespace app
