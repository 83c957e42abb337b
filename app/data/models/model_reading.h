#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The user that crash reports are to be tagged with, as a read of the account found it.
struct CrashReportUser {
  std::optional<std::string> id;
  std::optional<std::string> username;
  bool operator==(const CrashReportUser&) const = default;
};

// What a read of the models asks of the rest of the process, in the order the read met it. The
// readers only note it here; the caller makes it happen once it takes the models.
struct ReadEffects {
  // A user without a user name was read: servers' names are cut from now on.
  bool usernameEmpty = false;
  // Each "App Name" item of "appData" (the last one is the name).
  std::vector<std::string> appNames;
  std::optional<std::string> v2rayPingTestLink;
  std::optional<std::int64_t> sendTrafficMinutes;
  // Each "icon_path" of a group or country, to be warmed in the image cache.
  std::vector<std::string> preCacheImages;
  // At every read of a user, so that a later sign-in as someone else re-tags the reports.
  std::vector<CrashReportUser> crashUsers;

  bool operator==(const ReadEffects&) const = default;
};

// One read of the models: what it takes from the process when it starts, and the effects it
// notes. Reading touches nothing else, so the same input always reads the same way.
struct ModelReading {
  // The process's value when the read starts (see ReadEffects::usernameEmpty).
  bool usernameEmpty = false;
  ReadEffects effects;

  // Whether a server's name is cut before its first ":".
  bool cutsServerNames() const { return usernameEmpty || effects.usernameEmpty; }
};

}  // namespace app
