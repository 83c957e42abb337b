/*
 * Builds the theme, installs it application-wide before handing it to the root widget, and returns
 * it to the caller.
 */
#include "app/view/theme/app_appearance.h"

#include <QApplication>
#include <QWidget>

#include "app/core/context.h"
#include "app/data/storage/shared_store.h"
#include "app/view/l10n/translations.h"
#include "app/view/theme/app_fonts.h"

namespace app {

AppTheme applyAppearance(Context& context, QWidget& root) {
  // An exception from the store leaves this name in place. toggleColors ignores the name, so the
  // look is the same either way.
  std::string storedTheme = "light";
  try {
    storedTheme = context.get<SharedStore>().getTheme();
  } catch (...) {
  }
  context.get<AppColorss>().toggleColors(storedTheme);

  AppTheme theme = createDarkTheme(context, context.get<AppFonts>().appFont());
  QApplication::setPalette(theme.palette());
  QApplication::setFont(theme.font());
  theme.applyTo(root);
  const Qt::LayoutDirection direction =
      context.get<Translations>().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  QGuiApplication::setLayoutDirection(direction);
  root.setLayoutDirection(direction);
  return theme;
}

}  // namespace app
