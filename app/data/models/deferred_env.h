#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/data/models/model_env.h"

namespace app {

// A model environment for reading off the UI thread: it starts from a copy of the process-wide
// values (a server name is cut by the value `usernameEmpty` has when the read starts), and it
// records every outward call instead of making it. apply() then makes them, in their order, on
// the thread that owns the real environment.
class DeferredModelEnv final : public DashboardHooks, public CrashReporterUser {
 public:
  explicit DeferredModelEnv(const DashboardValues& start) : start_(start), values_(start) {}

  // The environment to read with (on any one thread).
  ModelEnv env() { return ModelEnv{values_, *this, *this}; }

  // Makes the recorded calls on `real` and sets the values the read changed.
  void apply(ModelEnv& real) const;

  void setAppName(const std::string& name) override { calls_.emplace_back(AppName{name}); }
  void setSendTrafficTime(std::int64_t minutes) override {
    calls_.emplace_back(SendTrafficTime{minutes});
  }
  void preCacheImage(const std::string& url) override { calls_.emplace_back(PreCache{url}); }
  void setUser(const std::optional<std::string>& id,
               const std::optional<std::string>& username) override {
    calls_.emplace_back(User{id, username});
  }
  void clearUser() override { calls_.emplace_back(ClearUser{}); }

 private:
  struct AppName {
    std::string name;
  };
  struct SendTrafficTime {
    std::int64_t minutes;
  };
  struct PreCache {
    std::string url;
  };
  struct User {
    std::optional<std::string> id;
    std::optional<std::string> username;
  };
  struct ClearUser {};
  using Call = std::variant<AppName, SendTrafficTime, PreCache, User, ClearUser>;

  DashboardValues start_;
  DashboardValues values_;
  std::vector<Call> calls_;
};

}  // namespace app
