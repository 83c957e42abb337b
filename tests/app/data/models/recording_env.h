#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/core/context.h"
#include "app/data/models/json_access.h"
#include "app/data/models/model_reading.h"
#include "app/data/storage/read_effects.h"
#include "tests/support/file_contents.h"
#include "tests/support/test_paths.h"

namespace app::testing {

// The user that crash reports are tagged with, as the reporter got it.
struct RecordingCrashReporter : CrashReporterUser {
  std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> users;
  int clears = 0;
  void setUser(const std::optional<std::string>& id,
               const std::optional<std::string>& username) override {
    users.emplace_back(id, username);
  }
  void clearUser() override { ++clears; }
};

// A fresh reading per test: reads start from `env.usernameEmpty` and note into `effects`.
struct RecordingEnv {
  Context context;
  ModelReading env;
  ReadEffects& effects = env.effects;
};

inline std::string readDataFile(const std::string& name) {
  return test_support::fileContents(test_support::sourcePath("tests/app/data/models/data/" + name));
}

}  // namespace app::testing
