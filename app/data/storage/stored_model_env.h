#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/data/models/model_env.h"

namespace app {

class Context;

// The environment of the given context: its DashboardValues, the DashboardHooks placed in it
// (else StoreDashboardHooks) and the CrashReporterUser placed in it (else one that does nothing).
ModelEnv modelEnv(Context& context);

// The production hooks: the app name and the traffic-report interval go to the SharedStore; the
// image pre-cache goes to `preCache` when the view layer has set one.
class StoreDashboardHooks final : public DashboardHooks {
 public:
  explicit StoreDashboardHooks(Context& context) : context_(context) {}
  void setAppName(const std::string& name) override;
  void setSendTrafficTime(std::int64_t minutes) override;
  void preCacheImage(const std::string& url) override;

  std::function<void(const std::string&)> preCache;

 private:
  Context& context_;
};

}  // namespace app
