/*
 * Assembles the application's theme and turns it into the palette and font that Qt widgets take.
 * createDarkTheme fills the fields from the colour schema, the text styles and the current scale.
 * palette() and font() derive the Qt objects from those fields at each call, and applyTo sets both
 * on a widget. Scaled sizes are fixed when the theme is built, so a new window size or language
 * needs a new theme.
 */
#include "app/view/theme/app_theme.h"

#include <QWidget>

#include "app/core/context.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"

namespace app {

void AppColorss::toggleColors(const std::string&) {
  buttonGradientBlue1 = 0xFF5B3FC8;
  forgotPasswordTextColor = 0xFF08174E;
  logoutColor = 0xFFED4C5C;
  unActiveColor = 0xFFE4E4E4;
}

AppTheme createDarkTheme(Context& context, const std::string& fontFamily) {
  auto& fonts = context.get<AppFonts>();
  AppTheme t;
  t.fontFamily = fontFamily;
  t.colors = createDarkThemeColorsSchema(context);
  t.textTheme = createCustomTextTheme(fonts);
  // Needs at least three colours, which colorsSchemaFor guarantees; with fewer, at() would throw.
  const auto& page = t.colors.backgroundGradient;
  t.drawerBackground = page.at(1);
  t.tabIndicator = t.colors.sheetColor;
  t.tabIndicatorRadius = context.get<ScreenUtil>().r(10);
  t.tabSelectedLabel = page.at(0);
  t.tabUnselectedLabel = t.colors.foregroundColor;
  t.tabLabelFamily = fonts.appFont();
  t.tabLabelStyle = AppTextStyle{fonts.s15(), t.textTheme.bold14.weight};
  t.selectionColor = page.at(2);
  t.inputFill = t.colors.cardColor;
  t.hintStyle = AppTextStyle{fonts.s17(), 400};
  t.checkboxBorder = page.at(1);
  t.dividerColor = t.colors.defaultDividerColor;
  return t;
}

QPalette AppTheme::palette() const {
  auto c = [](Argb v) { return QColor::fromRgba(v); };
  QPalette p;
  p.setColor(QPalette::Window, c(background));
  p.setColor(QPalette::WindowText, c(onBackground));
  p.setColor(QPalette::Base, c(inputFill));
  p.setColor(QPalette::AlternateBase, c(surface));
  p.setColor(QPalette::Text, c(onSurface));
  p.setColor(QPalette::Button, c(elevatedButtonBackground));
  p.setColor(QPalette::ButtonText, c(0xFF000000));
  p.setColor(QPalette::Highlight, c(selectionColor));
  p.setColor(QPalette::HighlightedText, c(0xFFFFFFFF));
  p.setColor(QPalette::PlaceholderText, c(hintColor));
  p.setColor(QPalette::ToolTipBase, c(surface));
  p.setColor(QPalette::ToolTipText, c(onSurface));
  return p;
}

QFont AppTheme::font() const {
  QFont f(QString::fromStdString(fontFamily));
  // The cast drops the fraction, so 14.9 gives 14. The minimum of 1 is there because Qt rejects a
  // pixel size of zero or less.
  f.setPixelSize(std::max(1, static_cast<int>(textTheme.regular14.size)));
  return f;
}

void AppTheme::applyTo(QWidget& widget) const {
  widget.setPalette(palette());
  widget.setFont(font());
}

}  // namespace app
