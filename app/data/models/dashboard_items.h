#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/data/models/json_access.h"

namespace app {

// A notice shown once.
struct InAppNotification {
  std::optional<std::string> id;
  std::optional<std::string> title;
  std::optional<std::string> body;

  static InAppNotification fromJson(const Json& object);
  static InAppNotification fromFast(const json::FastValue& object);
  Json toJson() const;
  bool operator==(const InAppNotification&) const = default;
};

// An internet provider the user can pick.
struct ISP {
  std::optional<std::string> iconCode;
  std::optional<Json> langs;  // language code to provider name

  static ISP fromJson(const Json& object);
  static ISP fromFast(const json::FastValue& object);
  Json toJson() const;
  bool operator==(const ISP&) const = default;
};

// A named value: items of "appData" (links, banners, the app name) and "metaData" (switches).
struct AppData {
  std::optional<std::string> name;
  std::optional<std::string> value;
  std::optional<std::string> icon;

  static AppData fromJson(const Json& object);
  static AppData fromFast(const json::FastValue& object);
  Json toJson() const;
  bool operator==(const AppData&) const = default;
};

// One global routing entry.
struct GlobalV2rayRouting {
  std::optional<std::string> id;       // text form of any value
  std::optional<std::string> routing;  // JSON text

  // A failure while reading leaves the routing absent (the id may already be set).
  static GlobalV2rayRouting fromJson(const Json& object);
  static GlobalV2rayRouting fromFast(const json::FastValue& object);
  Json toJson() const;
  bool operator==(const GlobalV2rayRouting&) const = default;
};

struct GlobalV2rayServiceConfig {
  std::optional<std::string> id;
  std::optional<std::vector<GlobalV2rayRouting>> globalRouting;

  static GlobalV2rayServiceConfig fromJson(const Json& object);
  static GlobalV2rayServiceConfig fromFast(const json::FastValue& object);
  Json toJson() const;
  bool operator==(const GlobalV2rayServiceConfig&) const = default;
};

}  // namespace app
