/*
 * Builds the colour schema from fixed values, leaving the page gradient and four colours open to a
 * stored server set, and blends two schemas. createDarkThemeColorsSchema reads the stored set and
 * hands it, or null, to colorsSchemaFor, which fills each field. AppColorsSchema::lerp goes field
 * by field through lerpColor and lerpList. A field added to the struct therefore has to be added
 * in both places, or it stays at its default there.
 */
#include "app/view/theme/app_colors_schema.h"

#include <algorithm>
#include <cmath>

#include "app/data/models/app_colors.h"
#include "app/data/storage/shared_store_models.h"

namespace app {

// Works on the four bytes separately, so alpha blends like the other channels. A channel going
// from 0x00 to 0xFF at t = 0.5 gives 127.5, which rounds to 128. The clamp keeps a t outside 0 to
// 1 from spilling one channel into its neighbour.
Argb lerpColor(Argb a, Argb b, double t) {
  Argb out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double ca = (a >> shift) & 0xFF;
    const double cb = (b >> shift) & 0xFF;
    const double v = std::clamp(std::round(ca + (cb - ca) * t), 0.0, 255.0);
    out |= static_cast<Argb>(v) << shift;
  }
  return out;
}

namespace {

AppColorsSchema::Gradient lerpList(const AppColorsSchema::Gradient& a,
                                   const AppColorsSchema::Gradient& b, double t) {
  AppColorsSchema::Gradient out = a;
  for (size_t i = 0; i < out.size() && i < b.size(); ++i) out[i] = lerpColor(a[i], b[i], t);
  return out;
}

}  // namespace

AppColorsSchema AppColorsSchema::lerp(const AppColorsSchema& o, double t) const {
  AppColorsSchema r;
  r.backgroundGradient = lerpList(backgroundGradient, o.backgroundGradient, t);
  r.blueGradient = lerpList(blueGradient, o.blueGradient, t);
  r.connectedGradient = lerpList(connectedGradient, o.connectedGradient, t);
  r.orangeGradient = lerpList(orangeGradient, o.orangeGradient, t);
  r.greenGradient = lerpList(greenGradient, o.greenGradient, t);
  r.redGradient = lerpList(redGradient, o.redGradient, t);
  r.buttonGradient = lerpList(buttonGradient, o.buttonGradient, t);
  r.lilacGradient = lerpList(lilacGradient, o.lilacGradient, t);
// Takes the field name once, so that source, target and result cannot be mismatched in the long
// list below.
#define ORVANTA_LERP(field) r.field = lerpColor(field, o.field, t)
  ORVANTA_LERP(cardColor);
  ORVANTA_LERP(sheetColor);
  ORVANTA_LERP(refreshIconColor);
  ORVANTA_LERP(sheetTextColor);
  ORVANTA_LERP(deepPurpleColor);
  ORVANTA_LERP(secondaryColor);
  ORVANTA_LERP(labelColor);
  ORVANTA_LERP(sliderTrackColor);
  ORVANTA_LERP(brightBlueColor);
  ORVANTA_LERP(defaultDividerColor);
  ORVANTA_LERP(foregroundColor);
  ORVANTA_LERP(dimTextColor);
  ORVANTA_LERP(translucentWhiteColor);
  ORVANTA_LERP(dividerColor);
  ORVANTA_LERP(shieldIconColor);
  ORVANTA_LERP(buttonShadowColor);
  ORVANTA_LERP(exitButtonColor);
  ORVANTA_LERP(homeCircleProgressIndicatorColor);
  ORVANTA_LERP(homeHelpButtonColor);
#undef ORVANTA_LERP
  return r;
}

AppColorsSchema colorsSchemaFor(const AppColors* stored) {
  AppColorsSchema s;
  s.backgroundGradient = kDefaultBackgroundGradient;
  s.buttonShadowColor = 0xFFFFFFFF;
  s.exitButtonColor = 0xFFFF8A80;
  s.homeCircleProgressIndicatorColor = 0xFFFFFFFF;
  s.homeHelpButtonColor = 0xFFFFC42D;
  if (stored) {
    // The theme reads three page colours: a shorter server gradient keeps the built-in one.
    if (stored->backgroundGradient && stored->backgroundGradient->size() >= 3)
      s.backgroundGradient = *stored->backgroundGradient;
    s.buttonShadowColor = stored->button.value_or(0xFFFFFFFF);
    s.exitButtonColor = stored->exitButton.value_or(0xFFFF8A80);
    // A stored set that lacks this colour gives 0xFFC78BFF, while no stored set at all leaves the
    // white from above. The other three colours fall back to the same value in both cases.
    s.homeCircleProgressIndicatorColor = stored->homeCircleProgressIndicator.value_or(0xFFC78BFF);
    s.homeHelpButtonColor = stored->homeHelpButtonColor.value_or(0xFFFFC42D);
  }
  s.blueGradient = {0xFF0094FF, 0xFF00AFAF};
  s.connectedGradient = {0xFF70AC33, 0xFF3CA55C};
  s.orangeGradient = {0xFFF8733A, 0xFFFFC500};
  s.greenGradient = {0xFF3CA55C, 0xFF70AC33};
  s.redGradient = {0xFFF42A26, 0xFFF37F7E};
  s.buttonGradient = {0xFF7300FE, 0xFFD200FE};
  s.lilacGradient = {0xFFC98AE3, 0xFFC98AE3, 0xFFC98AE3};
  s.cardColor = 0x42000000;
  s.sheetColor = 0xFFFFFFFF;
  s.refreshIconColor = 0xFF7F27EC;
  s.sheetTextColor = 0xFF000000;
  s.deepPurpleColor = 0xFF421C96;
  s.secondaryColor = 0x99FFFFFF;
  s.labelColor = 0xFF009CEA;
  s.sliderTrackColor = 0xFFD9D9D9;
  s.brightBlueColor = 0xFF2D6FF1;
  s.defaultDividerColor = 0xFF323D6B;
  s.foregroundColor = 0xFFFFFFFF;
  s.dimTextColor = 0x61FFFFFF;
  s.translucentWhiteColor = 0x8CFFFFFF;
  s.dividerColor = 0x8A000000;
  s.shieldIconColor = 0xFFBE6CD3;
  return s;
}

AppColorsSchema createDarkThemeColorsSchema(Context& context) {
  std::optional<AppColors> stored;
  try {
    stored = getAppColors(context);
  } catch (...) {
    stored.reset();  // a stored value of the wrong kind counts as none stored
  }
  // The pointer is needed only during the call: colorsSchemaFor copies the values it takes.
  return colorsSchemaFor(stored ? &*stored : nullptr);
}

}  // namespace app
