/*
 * Gives widget tests a ready context in which time and navigation are under the test's control.
 * SetUp starts the storage first, because ctx() reaches into it, then installs the virtual time
 * and the navigator, and picks English last. Tests move time by hand, drain the event queue and
 * read the recorded navigation from the shared record.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "app/core/time/scheduler.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/l10n/translations.h"
#include "app/view/theme/screen_util.h"
#include "tests/app/data/storage/storage_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_ui.h"
#include "tests/support/screen_setup.h"
#include "tests/support/virtual_time.h"

namespace app::test {

// A fresh context with real local storage, the translation tables of the repository, virtual
// time and a recording navigator.
class WidgetsSpecialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storage.start();
    time = &test_support::installVirtualTime(ctx());
    ctx().put<Navigator>(std::make_unique<test_support::RecordingNavigator>(ui));
    setLanguage("en");
  }

  Context& ctx() { return *storage.ctx; }

  void setLanguage(const std::string& code) { test_support::useLanguage(ctx(), code); }

  static void drain() { test_support::drainEvents(); }

  StorageFixture storage;
  // Null until SetUp has run.
  test_support::VirtualTime* time = nullptr;
  test_support::UiRecord ui;
};

}  // namespace app::test
