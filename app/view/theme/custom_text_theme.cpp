/*
 * Builds the text styles from the scaled sizes of AppFonts and blends two sets style by style. The
 * sizes are read once, at creation.
 */
#include "app/view/theme/custom_text_theme.h"

#include <algorithm>
#include <cmath>

#include "app/view/theme/app_fonts.h"

namespace app {

namespace {

// The blended weight is rounded to a whole hundred: 400 to 700 at t = 0.25 gives 475, so 500. The
// clamp keeps weights valid for a t outside 0 to 1.
AppTextStyle lerpStyle(const AppTextStyle& a, const AppTextStyle& b, double t) {
  const double weight = a.weight + (b.weight - a.weight) * t;
  return AppTextStyle{a.size + (b.size - a.size) * t,
                      std::clamp(static_cast<int>(std::lround(weight / 100.0)) * 100, 100, 900)};
}

}  // namespace

CustomTextTheme CustomTextTheme::lerp(const CustomTextTheme& o, double t) const {
  CustomTextTheme r;
#define ORVANTA_LERP(f) r.f = lerpStyle(f, o.f, t)
  ORVANTA_LERP(bold18);
  ORVANTA_LERP(medium15);
  ORVANTA_LERP(semiBold25);
  ORVANTA_LERP(bold16);
  ORVANTA_LERP(regular16);
  ORVANTA_LERP(bold14);
  ORVANTA_LERP(bold15);
  ORVANTA_LERP(regular14);
  ORVANTA_LERP(light12);
  ORVANTA_LERP(heavy11);
  ORVANTA_LERP(bold11);
  ORVANTA_LERP(bold9);
  ORVANTA_LERP(medium15Alt);
  ORVANTA_LERP(extraBold14);
  ORVANTA_LERP(bold16Alt);
  ORVANTA_LERP(heavy10);
  ORVANTA_LERP(regular17);
  ORVANTA_LERP(regular15);
  ORVANTA_LERP(semiBold12);
#undef ORVANTA_LERP
  return r;
}

CustomTextTheme createCustomTextTheme(const AppFonts& f) {
  // Filled by position, so the order has to match the members of CustomTextTheme, from bold18 to
  // semiBold12.
  return CustomTextTheme{
      {f.s18(), 700}, {f.s15(), 500}, {f.s25(), 600}, {f.s16(), 700}, {f.s16(), 400},
      {f.s14(), 700}, {f.s15(), 700}, {f.s14(), 400}, {f.s12(), 300}, {f.s11(), 900},
      {f.s11(), 700}, {f.s9(), 700},  {f.s15(), 500}, {f.s14(), 800}, {f.s16(), 700},
      {f.s10(), 900}, {f.s17(), 400}, {f.s15(), 400}, {f.s12(), 600},
  };
}

}  // namespace app
