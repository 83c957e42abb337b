#pragma once

#include <QApplication>
#include <deque>

#include "app/view/screens/home/home_logic.h"
#include "app/view/screens/home/home_screen.h"
#include "tests/app/logic/controllers/controller_fixture.h"
#include "tests/support/controllers_access.h"
#include "tests/support/screen_setup.h"

namespace app::test {

// The home screen over the real controllers on virtual time, with the translation tables of
// the application in the given language. The update check counts as done, so no frame reaches
// for the backend.
class HomeFixture : public ControllerFixture {
 protected:
  HomeFixture() {
    ctx().get<HomeScreenFlags>().updateCheckStarted = true;
    useLanguage("en");
  }
  ~HomeFixture() override {
    screen.reset();
    drain();
  }

  void useLanguage(const std::string& language) {
    test_support::useLanguage(ctx(), language, language);
    test_support::translateControllers(ctx());
  }

  HomeScreen& build() {
    screen = std::make_unique<HomeScreen>(ctx());
    applyAppearance(ctx(), *screen);
    screen->resize(360, 690);
    screen->show();
    settleView();
    return *screen;
  }
  void settleView() {
    drain();
    if (screen) screen->finishAnimations();
    QApplication::processEvents();
  }

  template <class T = QWidget>
  T* find(const char* name) {
    return screen ? screen->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }

  // A dashboard with one Xray server selected.
  void loadDashboard(const std::string& serverName = "Germany 1") {
    LoginRp rp;
    rp.data.emplace();
    Protocols protocol;
    protocol.id = "g1";
    protocol.name = "Vless";
    arrange(ctx()).selectedProtocol() = protocol;
    VpnService server = xrayServer("de-1", "de1.example");
    server.name = serverName;
    arrange(ctx()).dashboard() = rp;
    selection().setVpnService(server);
    arrange(ctx()).isDashboardLoaded() = true;
    arrange(ctx()).announce();
  }

  std::unique_ptr<HomeScreen> screen;
};

}  // namespace app::test
