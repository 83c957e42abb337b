#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/core/context.h"
#include "app/data/models/json_access.h"
#include "app/data/models/model_env.h"

namespace app::testing {

struct RecordingHooks : DashboardHooks {
  std::vector<std::string> appNames;
  std::vector<std::int64_t> sendTrafficTimes;
  std::vector<std::string> preCached;
  void setAppName(const std::string& name) override { appNames.push_back(name); }
  void setSendTrafficTime(std::int64_t minutes) override { sendTrafficTimes.push_back(minutes); }
  void preCacheImage(const std::string& url) override { preCached.push_back(url); }
};

struct RecordingCrashReporter : CrashReporterUser {
  std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> users;
  int clears = 0;
  void setUser(const std::optional<std::string>& id,
               const std::optional<std::string>& username) override {
    users.emplace_back(id, username);
  }
  void clearUser() override { ++clears; }
};

// A fresh process-wide state and recording hooks per test.
struct RecordingEnv {
  Context context;
  DashboardValues values;
  RecordingHooks hooks;
  RecordingCrashReporter crash;
  ModelEnv env{values, hooks, crash};
};

inline std::string readDataFile(const std::string& name) {
  std::ifstream in(std::string(ORVANTA_MODELS_DATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace app::testing
