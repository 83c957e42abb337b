/*
 * Builds the JSON objects for signing in, changing the password and the app update request.
 */
#include "app/data/models/requests.h"

#include "app/core/utils/device_name.h"

namespace app {

Json LoginRq::toJson(const std::string& deviceName) const {
  Json out = Json::object();
  out["username"] = username;
  out["password"] = password;
  out["device_name"] = deviceName;
  out["device_os"] = "Windows";
  return out;
}

// Gets the device name through the services and hands it to the overload above, which uses the
// name exactly as given.
Json LoginRq::toJson(const UtilServices& services) const { return toJson(getDeviceName(services)); }

Json ChangePasswordRq::toJson() const {
  Json out = Json::object();
  out["current_password"] = currentPassword;
  out["password"] = password;
  out["password_confirmation"] = passwordConfirmation;
  return out;
}

Json AppUpdateRq::toJson() const {
  Json out = Json::object();
  out["type"] = type;
  out["version"] = version;
  return out;
}

}  // namespace app
