#pragma once

#include <vector>

#include "app/core/constant/hex_color.h"

namespace app {

class Context;
struct AppColors;

// The application's own colours: 8 gradients (first colour first) and 19 colours, ARGB.
struct AppColorsSchema {
  using Gradient = std::vector<Argb>;

  Gradient backgroundGradient;
  Gradient blueGradient;
  Gradient connectedGradient;
  Gradient orangeGradient;
  Gradient greenGradient;
  Gradient redGradient;
  Gradient buttonGradient;
  Gradient lilacGradient;
  Argb cardColor = 0;
  Argb sheetColor = 0;
  Argb refreshIconColor = 0;
  Argb sheetTextColor = 0;
  Argb deepPurpleColor = 0;
  Argb secondaryColor = 0;
  Argb labelColor = 0;
  Argb sliderTrackColor = 0;
  Argb brightBlueColor = 0;
  Argb defaultDividerColor = 0;
  Argb foregroundColor = 0;
  Argb dimTextColor = 0;
  Argb translucentWhiteColor = 0;
  Argb dividerColor = 0;
  Argb shieldIconColor = 0;
  Argb buttonShadowColor = 0;
  Argb exitButtonColor = 0;
  Argb homeCircleProgressIndicatorColor = 0;
  Argb homeHelpButtonColor = 0;

  // Each colour interpolated at t; each list keeps this schema's length, colour i interpolating
  // colour i of both lists (a colour the other list lacks stays as it is).
  AppColorsSchema lerp(const AppColorsSchema& other, double t) const;

  bool operator==(const AppColorsSchema&) const = default;
};

// The built-in page gradient.
inline const AppColorsSchema::Gradient kDefaultBackgroundGradient = {0xFF23225E, 0xFF3D2096,
                                                                     0xFF530D95};

// The schema for a stored server colour set (none stored: the built-in colours).
AppColorsSchema colorsSchemaFor(const AppColors* stored);
// The schema from the colour set in the settings store, read and decoded anew.
AppColorsSchema createDarkThemeColorsSchema(Context& context);

// Linear interpolation of each ARGB channel, rounded and clamped.
Argb lerpColor(Argb a, Argb b, double t);

}  // namespace app
