#pragma once

#include <QApplication>
#include <QWidget>
#include <memory>

#include "app/core/utils/detached_task.h"
#include "app/data/storage/shared_store.h"
#include "app/view/widgets/overlay_host.h"
#include "tests/app/logic/controllers/account_fixture.h"
#include "tests/support/screen_setup.h"

namespace app::test {

// The real connection and settings controllers against the loopback HTTPS test backend and the
// Windows program's tunnel channel (engines scripted), on virtual time, with recording toasts,
// dialogs and navigation, the repository's translation tables and a 360 x 690 root that holds
// one screen over the kit's overlay layers.
class AccountScreensFixture : public AccountFixture {
 protected:
  AccountScreensFixture() {
    root = std::make_unique<QWidget>();
    root->resize(360, 690);
    overlays = new OverlayHost(ctx(), *root);
    setLanguage("en");
  }
  ~AccountScreensFixture() override {
    screen = nullptr;
    root.reset();
  }

  void setLanguage(const std::string& code) { test_support::showInLanguage(ctx(), *root, code); }

  // Places a screen in the root, replacing the one before.
  template <class S>
  S* show(S* made) {
    delete screen;
    screen = made;
    made->setParent(root.get());
    made->setGeometry(root->rect());
    made->lower();
    root->show();
    made->show();
    drain();
    return made;
  }

  template <class W = QWidget>
  W* find(const std::string& name) {
    return screen ? screen->findChild<W*>(QString::fromStdString(name)) : nullptr;
  }

  // The controllers' texts from the translation tables too (the tests' own marker otherwise).
  void translateControllersForReal() { test_support::translateControllers(ctx()); }

  // The root as a picture, when a folder for them is given.
  void shot(const std::string& name) {
    drain();
    test_support::saveShot(*root, name);
  }

  std::unique_ptr<QWidget> root;
  OverlayHost* overlays = nullptr;
  QWidget* screen = nullptr;
};

}  // namespace app::test
