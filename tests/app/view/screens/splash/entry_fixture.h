#pragma once

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "app/core/utils/detached_task.h"
#include "app/view/l10n/translations.h"
#include "app/view/platform/desktop_services.h"
#include "app/view/shell/tray_desktop.h"
#include "tests/app/logic/controllers/account_fixture.h"
#include "tests/app/view/fake_desktop.h"
#include "tests/support/test_paths.h"

namespace app::test {

// The tray as the menu reaches it: every menu given, in order.
class RecordingTray final : public TrayIcon {
 public:
  void setIcon(const QString& path, const QString& toolTip) override {
    iconPath = path;
    this->toolTip = toolTip;
  }
  void setMenu(std::vector<TrayMenuItem> items) override { menus.push_back(std::move(items)); }
  void popUpContextMenu() override {}
  void setListener(std::function<void(TrayEvent, const std::string&)>) override {}

  QString iconPath, toolTip;
  std::vector<std::vector<TrayMenuItem>> menus;
};

// The question box answers as scripted; hiding and the exit are recorded with what the tunnel
// side had seen by then.
class ScriptedTrayDesktop final : public TrayDesktop {
 public:
  QCoro::Task<bool> confirm(QString text, QString positive, QString negative) override {
    questions.push_back({text, positive, negative});
    co_return answer;
  }
  void hideWindow() override { ++hides; }
  void exitProcess(int code) override {
    exitCodes.push_back(code);
    if (onExit) onExit();
  }

  bool answer = false;
  std::vector<std::vector<QString>> questions;
  int hides = 0;
  std::vector<int> exitCodes;
  std::function<void()> onExit;
};

// The real controllers over the Windows program's channel and the loopback test backend, on
// virtual time, with the real translation tables and a recording tray and desktop.
class EntryFixture : public AccountFixture {
 protected:
  explicit EntryFixture(bool initialise = true) : AccountFixture(initialise) {
    auto& translations = ctx().get<Translations>();
    translations.setAssetsFolder(test_support::sourcePath("app"));
    translations.load("en", "en");
    tray = &static_cast<RecordingTray&>(ctx().put<TrayIcon>(std::make_unique<RecordingTray>()));
    desktop = &static_cast<ScriptedTrayDesktop&>(
        ctx().put<TrayDesktop>(std::make_unique<ScriptedTrayDesktop>()));
    ctx().put<WindowManager>(std::make_unique<FakeWindowManager>(window));
  }

  // Route changes only, in order.
  std::vector<std::string> navigation() const {
    std::vector<std::string> out;
    for (const auto& e : ui.events)
      if (e.rfind("offAllNamed:", 0) == 0 || e.rfind("toNamed:", 0) == 0 || e == "back")
        out.push_back(e);
    return out;
  }

  RecordingTray* tray = nullptr;
  ScriptedTrayDesktop* desktop = nullptr;
  DesktopRecord window;
};

}  // namespace app::test
