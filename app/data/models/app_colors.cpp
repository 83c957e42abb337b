/*
 * Converts a set of colours between JSON and typed fields. One template reader serves both
 * fromJson and fromFast, so the two value types follow the same rules, and toJson writes an absent
 * colour as null, which reads back as absent.
 */
#include "app/data/models/app_colors.h"

#include "app/data/models/json_access_fast.h"

namespace app {

namespace {

// Only a missing or null member gives an absent colour. An empty text is still passed to hexColor,
// unlike the empty gradient below.
template <class V>
std::optional<Argb> optColor(const V& object, std::string_view key) {
  auto text = json::optString(object, key);
  if (!text) return std::nullopt;
  return hexColor(*text);
}

}  // namespace

std::string listToCommoString(const std::vector<Argb>& colors) {
  std::string out;
  for (size_t i = 0; i < colors.size(); ++i) {
    // A comma goes before each item but the first; a trailing one would be read back as an extra,
    // empty colour.
    if (i) out += ',';
    out += colorToHexString(colors[i]);
  }
  return out;
}

template <class V>
static AppColors readAppColors(const V& object) {
  json::requireObject(object, "appColors");
  AppColors c;
  if (auto gradient = json::optString(object, "backgroundGradient")) {
    std::vector<Argb> colors;
    // An empty text is an empty gradient (the written form of one), not a bad colour.
    if (!gradient->empty()) {
      // With "ff000000,ffffffff" the first pass finds the comma at 8 and takes eight characters,
      // then start becomes 9; no further comma is found, so the rest is the second colour and the
      // loop ends.
      size_t start = 0;
      for (;;) {
        size_t comma = gradient->find(',', start);
        colors.push_back(hexColor(std::string_view(*gradient).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    // Set even when the list is empty, so "" and null stay distinct.
    c.backgroundGradient = std::move(colors);
  }
  c.button = optColor(object, "button");
  c.exitButton = optColor(object, "exitButton");
  c.homeHelpButtonColor = optColor(object, "homeHelpButtonColor");
  c.homeCircleProgressIndicator = optColor(object, "homeCircleProgressIndicator");
  return c;
}

Json AppColors::toJson() const {
  auto color = [](const std::optional<Argb>& c) {
    return c ? Json(colorToHexString(*c)) : Json(nullptr);
  };
  Json out = Json::object();
  out["backgroundGradient"] =
      backgroundGradient ? Json(listToCommoString(*backgroundGradient)) : Json(nullptr);
  out["button"] = color(button);
  out["exitButton"] = color(exitButton);
  out["homeHelpButtonColor"] = color(homeHelpButtonColor);
  out["homeCircleProgressIndicator"] = color(homeCircleProgressIndicator);
  return out;
}

AppColors AppColors::fromJson(const Json& object) { return readAppColors(object); }

AppColors AppColors::fromFast(const json::FastValue& object) { return readAppColors(object); }

}  // namespace app
