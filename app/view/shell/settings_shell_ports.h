#pragma once

#include "app/logic/settings/app_theme.h"
#include "app/logic/settings/settings_controller.h"

namespace app {

class Context;

// A new colour set: the root rebuilds its theme from the stored colours.
class ShellThemePort final : public ThemeShellPort {
 public:
  explicit ShellThemePort(Context& context) : context_(context) {}
  void applyTheme(const AppColors& colors) override;

 private:
  Context& context_;
};

// A new language: the translation tables, the direction and the fonts follow it; the tray menu
// is rebuilt by whoever made it (the splash screen), through `trayRebuild`.
class ShellLanguagePort final : public LanguageShellPort {
 public:
  explicit ShellLanguagePort(Context& context) : context_(context) {}
  QCoro::Task<> setLocale(std::string code) override;
  QCoro::Task<> setNavigationLocale(std::string code) override;
  void toggleFonts(const std::string& code) override;
  void rebuildTray() override;

  std::function<void()> trayRebuild;

 private:
  Context& context_;
};

// Places both in the Context, each unless one is already there.
void installSettingsShellPorts(Context& context);

}  // namespace app
