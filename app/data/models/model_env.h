#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/data/models/dashboard_values.h"

namespace app {

// Calls that reading a dashboard makes outward, to the settings store and the image cache.
class DashboardHooks {
 public:
  virtual ~DashboardHooks() = default;
  virtual void setAppName(const std::string& name) = 0;
  virtual void setSendTrafficTime(std::int64_t minutes) = 0;
  // Warms the image cache for the address; nobody waits for it.
  virtual void preCacheImage(const std::string& url) = 0;
};

// The user that crash reports are tagged with.
class CrashReporterUser {
 public:
  virtual ~CrashReporterUser() = default;
  virtual void setUser(const std::optional<std::string>& id,
                       const std::optional<std::string>& username) = 0;
  // Called at sign-out, so that reports after it carry no account.
  virtual void clearUser() = 0;
};

// What model readers reach outside the model. Reading a dashboard sets `usernameEmpty`,
// `v2rayPingTestLink` and `currentAppName` of the dashboard values.
struct ModelEnv {
  DashboardValues& values;
  DashboardHooks& hooks;
  CrashReporterUser& crashReporter;
};

// Hooks that do nothing; for readers whose side effects nobody wants (and for tests).
class NoDashboardHooks final : public DashboardHooks {
 public:
  void setAppName(const std::string&) override {}
  void setSendTrafficTime(std::int64_t) override {}
  void preCacheImage(const std::string&) override {}
};

class NoCrashReporterUser final : public CrashReporterUser {
 public:
  void setUser(const std::optional<std::string>&, const std::optional<std::string>&) override {}
  void clearUser() override {}
};

}  // namespace app
