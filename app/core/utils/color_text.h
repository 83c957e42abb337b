#pragma once

#include <optional>
#include <string>

#include "app/core/constant/hex_color.h"

namespace app {

// colorToHexString of a colour that may be absent.
inline std::optional<std::string> colorToHexString(const std::optional<Argb>& color) {
  if (!color) return std::nullopt;
  return colorToHexString(*color);
}

}  // namespace app
