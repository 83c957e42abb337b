/*
 * Turns JSON into the device, account and device-limit structs and back. Device and User each have
 * one template reader that serves both the Json tree and the fast parser's value, so fromJson and
 * fromFast follow the same rules. Reading a User also writes into the caller's ModelReading, so it
 * does more than return a value.
 */
#include "app/data/models/user.h"

#include "app/data/models/json_access_fast.h"

namespace app {

namespace {
Json devicesToJson(const std::vector<Device>& devices) {
  return json::listToJson(devices, [](const Device& d) { return d.toJson(); });
}
}  // namespace

// A field added here is picked up by both entry points, but it also needs its line in
// Device::toJson to survive a round trip.
template <class V>
static Device readDevice(const V& object) {
  json::requireObject(object, "device");
  Device d;
  d.id = json::optString(object, "id");
  d.deviceName = json::optString(object, "device_name");
  d.deviceOs = json::optString(object, "device_os");
  d.loggedInAt = json::optString(object, "logged_in_at");
  d.isActive = json::optBool(object, "is_active");
  return d;
}

Json Device::toJson() const {
  Json out = Json::object();
  json::put(out, "id", id);
  json::put(out, "device_name", deviceName);
  json::put(out, "device_os", deviceOs);
  json::put(out, "logged_in_at", loggedInAt);
  json::put(out, "is_active", isActive);
  return out;
}

template <class V>
static User readUser(const V& object, ModelReading& reading) {
  json::requireObject(object, "User");
  User u;
  u.id = json::optString(object, "id");
  u.name = json::optString(object, "name");
  u.email = json::optString(object, "email");
  u.username = json::optString(object, "username");
  u.expireDate = json::optString(object, "expire_date");
  u.isExpired = json::optBool(object, "is_expired");
  u.remainsDays = json::optInt(object, "remains_days");
  u.isChildProtectionEnabled = json::optBool(object, "is_child_protection_enabled");
  u.devices = json::optObjectList<Device>(
      object, "devices", [](const auto& item) { return json::readModel<Device>(item); });
  // Only a name that is present and "" sets the flag; an absent one does not. Nothing here clears
  // it, so it stays set for the rest of the reading.
  if (u.username && u.username->empty()) reading.effects.usernameEmpty = true;
  // Comes after the fields, so a read that throws earlier leaves no entry. The entry is added even
  // when both values are absent.
  reading.effects.crashUsers.push_back(CrashReportUser{u.id, u.username});
  return u;
}

Json User::toJson() const {
  // Nine is the eight members put below plus "devices"; keep the number in step when a member is
  // added.
  Json out = json::objectWithRoom(9);  // the name may be tens of megabytes
  json::put(out, "id", id);
  json::put(out, "name", name);
  json::put(out, "email", email);
  json::put(out, "username", username);
  json::put(out, "expire_date", expireDate);
  json::put(out, "is_expired", isExpired);
  json::put(out, "remains_days", remainsDays);
  json::put(out, "is_child_protection_enabled", isChildProtectionEnabled);
  // An absent list leaves the key out, while a present but empty one still gets its key.
  if (devices) out["devices"] = devicesToJson(*devices);
  return out;
}

OverflowDevices OverflowDevices::fromJson(const Json& object) {
  json::requireObject(object, "device-limit answer");
  OverflowDevices o;
  o.token = json::optString(object, "token");
  o.message = json::optString(object, "message");
  o.allowedDeviceCount = json::optInt(object, "allowed_device_count");
  o.devices = json::optObjectList<Device>(object, "devices", [](const auto& item) {
                return json::readModel<Device>(item);
              }).value_or(std::vector<Device>{});
  return o;
}

Json OverflowDevices::toJson() const {
  Json out = Json::object();
  json::put(out, "token", token);
  json::put(out, "message", message);
  json::put(out, "allowed_device_count", allowedDeviceCount);
  // Written even when empty, unlike User's list, because this field cannot tell a missing key from
  // an empty list.
  out["devices"] = devicesToJson(devices);
  return out;
}

Device Device::fromJson(const Json& object) { return readDevice(object); }

Device Device::fromFast(const json::FastValue& object) { return readDevice(object); }

User User::fromJson(const Json& object, ModelReading& reading) { return readUser(object, reading); }

User User::fromFast(const json::FastValue& object, ModelReading& reading) {
  return readUser(object, reading);
}

}  // namespace app
