#pragma once

#include <string>

#include "app/core/utils/util_services.h"
#include "app/data/models/json_access.h"

namespace app {

struct LoginRq {
  std::string username;
  std::string password;

  // `deviceName` is the Windows version name (getDeviceName); the device OS is "Windows".
  Json toJson(const std::string& deviceName) const;
  // The same with the device name read through the services.
  Json toJson(const UtilServices& services) const;
};

struct ChangePasswordRq {
  std::string currentPassword;
  std::string password;
  std::string passwordConfirmation;

  Json toJson() const;
};

// Sent as the query parameters of the update check.
struct AppUpdateRq {
  std::string type;
  Json version;  // the running version's text

  Json toJson() const;
};

}  // namespace app
