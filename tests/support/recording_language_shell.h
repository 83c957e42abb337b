#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/logic/settings/settings_controller.h"

namespace test_support {

// Records the shell's side of a language change in order ("locale:<code>",
// "navigation:<code>", "fonts:<code>", "tray"); `onLocale`, when set, runs at the first step.
struct RecordingLanguageShell : app::LanguageShellPort {
  QCoro::Task<> setLocale(std::string code) override {
    if (onLocale) onLocale();
    calls.push_back("locale:" + code);
    co_return;
  }
  QCoro::Task<> setNavigationLocale(std::string code) override {
    calls.push_back("navigation:" + code);
    co_return;
  }
  void toggleFonts(const std::string& code) override { calls.push_back("fonts:" + code); }
  void rebuildTray() override { calls.push_back("tray"); }
  std::vector<std::string> calls;
  std::function<void()> onLocale;
};

}  // namespace test_support
