#include "app/view/shell/settings_shell_ports.h"

#include "app/core/context.h"
#include "app/data/network/api_ports.h"
#include "app/view/l10n/translations.h"
#include "app/view/shell/shell_services.h"
#include "app/view/theme/app_fonts.h"

namespace app {

void ShellThemePort::applyTheme(const AppColors&) {
  // The colours are stored before this call; the rebuild builds the theme from them.
  context_.get<AppRebuildPort>().forceAppRebuild();
}

QCoro::Task<> ShellLanguagePort::setLocale(std::string code) {
  context_.get<Translations>().setLanguage(code);
  co_return;
}

QCoro::Task<> ShellLanguagePort::setNavigationLocale(std::string) {
  // Screens read the one translation table; the rebuild turns the layout direction.
  context_.get<AppRebuildPort>().forceAppRebuild();
  co_return;
}

void ShellLanguagePort::toggleFonts(const std::string&) {
  context_.get<AppFonts>().toggleFonts();
  context_.get<AppRebuildPort>().forceAppRebuild();
  // The last step of a language change: the screens are made again with its texts and fonts.
  if (auto& rebuildScreens = context_.get<ShellTargets>().rebuildScreens) rebuildScreens();
}

void ShellLanguagePort::rebuildTray() {
  if (trayRebuild) trayRebuild();
}

void installSettingsShellPorts(Context& context) {
  if (!context.find<ThemeShellPort>())
    context.put<ThemeShellPort>(std::make_unique<ShellThemePort>(context));
  if (!context.find<LanguageShellPort>())
    context.put<LanguageShellPort>(std::make_unique<ShellLanguagePort>(context));
}

}  // namespace app
