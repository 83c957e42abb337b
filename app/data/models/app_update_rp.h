#pragma once

#include <optional>
#include <string>

#include "app/data/models/base_model.h"

namespace app {

// The update check's answer. `code` is set by the operation to the HTTP status (0: none).
struct AppUpdateRp : BaseModel {
  std::optional<std::string> id;
  std::optional<std::string> sellerId;
  std::optional<std::string> storeUrl;
  std::optional<std::string> directUrl;
  bool isOptional = false;  // true only when "is_optional" is a number equal to 1
  // "is_optional" as it was read (null when it was not), written back unchanged.
  Json isOptionalValue;
  std::optional<std::string> type;
  std::optional<std::string> version;
  std::string description = "/n";

  // Not an error: "data" must be present.
  static AppUpdateRp fromJson(const Json& object);
  // The update's keys, flat.
  Json toJson() const;
};

}  // namespace app
