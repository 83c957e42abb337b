#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/data/models/json_access.h"
#include "app/data/models/model_reading.h"

namespace app {

// One signed-in device.
struct Device {
  std::optional<std::string> id;
  std::optional<std::string> deviceName;
  std::optional<std::string> deviceOs;
  std::optional<std::string> loggedInAt;
  std::optional<bool> isActive;

  static Device fromJson(const Json& object);
  static Device fromFast(const json::FastValue& object);
  Json toJson() const;
  bool operator==(const Device&) const = default;
};

// The account.
struct User {
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::optional<std::string> username;  // "" means the account has none
  std::optional<std::string> expireDate;
  std::optional<bool> isExpired;
  std::optional<std::int64_t> remainsDays;
  std::optional<bool> isChildProtectionEnabled;
  std::optional<std::vector<Device>> devices;

  // Notes in the reading an empty user name (usernameEmpty) and, at every read, the crash
  // reporter's user.
  static User fromJson(const Json& object, ModelReading& reading);
  static User fromFast(const json::FastValue& object, ModelReading& reading);
  Json toJson() const;
  bool operator==(const User&) const = default;
};

// The body of the device-limit answer (HTTP 403) to sign-in or the dashboard.
struct OverflowDevices {
  std::optional<std::string> token;
  std::optional<std::string> message;
  std::optional<std::int64_t> allowedDeviceCount;
  std::vector<Device> devices;  // empty, not absent, when the key is missing

  static OverflowDevices fromJson(const Json& object);
  Json toJson() const;
  bool operator==(const OverflowDevices&) const = default;
};

}  // namespace app
