#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/data/models/json_access.h"
#include "app/data/models/model_reading.h"
#include "app/data/models/vpn_service.h"

namespace app {

// One country within a protocol group.
struct CountryServices {
  std::optional<std::string> id;
  std::optional<std::string> code;
  std::optional<std::string> name;
  std::optional<std::string> icon;
  std::optional<std::string> iconPath;
  std::optional<RawJson> countryNameTranslations;
  std::optional<std::vector<VpnService>> servers;

  // Skips servers without "authorization_string" or "protocol_type", and servers that fail to
  // read; notes "icon_path" in the reading for the image pre-cache.
  static CountryServices fromJson(const Json& object, ModelReading& reading);
  static CountryServices fromFast(const json::FastValue& object, ModelReading& reading);
  Json toJson() const;
  // toJson() without "servers", which toJson() writes last.
  Json headJson() const;
  bool operator==(const CountryServices&) const = default;
};

// One protocol group, an item of "Services".
struct Protocols {
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::optional<std::int64_t> index;
  std::optional<std::string> icon;
  std::optional<std::string> iconPath;
  std::optional<std::vector<CountryServices>> countries;

  static Protocols fromJson(const Json& object, ModelReading& reading);
  static Protocols fromFast(const json::FastValue& object, ModelReading& reading);
  Json toJson() const;
  // toJson() without "countries", which toJson() writes last.
  Json headJson() const;
  bool operator==(const Protocols&) const = default;
};

}  // namespace app
