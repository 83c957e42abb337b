#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/data/models/model_reading.h"

namespace app {

class Context;

// The user that crash reports are tagged with; placed in the Context by the program.
class CrashReporterUser {
 public:
  virtual ~CrashReporterUser() = default;
  virtual void setUser(const std::optional<std::string>& id,
                       const std::optional<std::string>& username) = 0;
  // Called at sign-out, so that reports after it carry no account.
  virtual void clearUser() = 0;
};

// Where the image pre-cache of a read goes: set by the view layer's image cache; nothing is
// warmed while it is unset.
struct ImagePreCache {
  std::function<void(const std::string& url)> preCache;
};

// A reading that starts from the context's DashboardValues.
ModelReading modelReading(const Context& context);

// Makes what a read noted, on the calling thread (the one that owns the context): the
// DashboardValues, then the image pre-cache, the crash reporter's user (when one is placed), the
// app name and the traffic-report interval in the SharedStore, in the order a dashboard is read.
void applyReadEffects(Context& context, const ReadEffects& effects);

}  // namespace app
