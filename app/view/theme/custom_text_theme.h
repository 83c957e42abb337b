#pragma once

#include <array>

namespace app {

class AppFonts;

// A text style that sets only a size (scaled text units) and a weight (100 to 900).
struct AppTextStyle {
  double size = 0;
  int weight = 400;
  bool operator==(const AppTextStyle&) const = default;
};

// The application's 19 text styles.
struct CustomTextTheme {
  AppTextStyle bold18, medium15, semiBold25, bold16, regular16, bold14, bold15, regular14, light12,
      heavy11, bold11, bold9, medium15Alt, extraBold14, bold16Alt, heavy10, regular17, regular15,
      semiBold12;

  CustomTextTheme lerp(const CustomTextTheme& other, double t) const;
  bool operator==(const CustomTextTheme&) const = default;
};

CustomTextTheme createCustomTextTheme(const AppFonts& fonts);

}  // namespace app
