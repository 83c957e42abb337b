#pragma once

#include <optional>
#include <vector>

#include "app/core/constant/hex_color.h"
#include "app/data/models/json_access.h"

namespace app {

// The server's colour set. Colour texts are read with hexColor; a text that is not a colour
// throws JsonFormatError.
struct AppColors {
  std::optional<std::vector<Argb>> backgroundGradient;
  std::optional<Argb> button;
  std::optional<Argb> exitButton;
  std::optional<Argb> homeHelpButtonColor;
  std::optional<Argb> homeCircleProgressIndicator;

  static AppColors fromJson(const Json& object);
  static AppColors fromFast(const json::FastValue& object);
  // Colours as "aarrggbb", the gradient joined by ",".
  Json toJson() const;
  bool operator==(const AppColors&) const = default;
};

// The colour texts of a list joined by "," ("" for an empty list).
std::string listToCommoString(const std::vector<Argb>& colors);

}  // namespace app
