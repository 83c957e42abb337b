#pragma once

#include <QFont>
#include <QPalette>
#include <optional>
#include <string>

#include "app/view/theme/app_colors_schema.h"
#include "app/view/theme/custom_text_theme.h"

class QWidget;

namespace app {

class Context;

// Four further shared colours; none before the first toggleColors(). Lives in the Context.
struct AppColorss {
  std::optional<Argb> buttonGradientBlue1;
  std::optional<Argb> forgotPasswordTextColor;
  std::optional<Argb> logoutColor;
  std::optional<Argb> unActiveColor;
  // The same four colours whatever the stored theme name.
  void toggleColors(const std::string& storedThemeName);
};

// The application's one theme, a dark one.
struct AppTheme {
  std::string fontFamily;
  // The standard dark colour scheme.
  Argb primary = 0xFFBB86FC, secondary = 0xFF03DAC6, surface = 0xFF121212, background = 0xFF121212,
       error = 0xFFCF6679, onPrimary = 0xFF000000, onSecondary = 0xFF000000, onError = 0xFF000000,
       onSurface = 0xFFFFFFFF, onBackground = 0xFFFFFFFF;
  Argb drawerBackground = 0;
  Argb tabIndicator = 0;
  double tabIndicatorRadius = 0;  // scaled
  Argb tabSelectedLabel = 0;
  Argb tabUnselectedLabel = 0;
  std::string tabLabelFamily;  // AppFonts.appFont when the theme was built
  AppTextStyle tabLabelStyle;
  Argb elevatedButtonBackground = 0xFFFFFFFF;
  double cornerRadius = 10;
  Argb cursorColor = 0xFFFFFFFF;
  Argb selectionColor = 0;
  Argb inputFill = 0;
  Argb hintColor = 0x61FFFFFF;
  AppTextStyle hintStyle;
  Argb checkboxBorder = 0;
  double checkboxRadius = 3;
  Argb dividerColor = 0;
  AppColorsSchema colors;
  CustomTextTheme textTheme;

  QPalette palette() const;
  QFont font() const;
  // Palette and font of the widget and its children.
  void applyTo(QWidget& widget) const;
};

AppTheme createDarkTheme(Context& context, const std::string& fontFamily);

}  // namespace app
