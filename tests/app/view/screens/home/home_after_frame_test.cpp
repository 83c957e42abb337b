// The home screen's after-frame action against the loopback test backend: the update check runs
// once per process, and the in-app notices follow a check without an update, or the first home
// frame after the update screen was closed.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/core/utils/detached_task.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/home/home_screen.h"
#include "app/view/screens/home/home_screen_flags.h"
#include "tests/app/logic/controllers/account_fixture.h"
#include "tests/support/controllers_access.h"
#include "tests/support/test_paths.h"

namespace app {
namespace {

using testing::CannedAnswer;

class HomeAfterFrame : public test::AccountFixture {
 protected:
  HomeAfterFrame() {
    auto& tr = ctx().get<Translations>();
    tr.setAssetsFolder(test_support::sourcePath("app"));
    tr.load("en", "en");
    account().handleDashboardStates(
        false, false, false, false, demoDashboard([](auto& j) {
          j["notifications"] = nlohmann::ordered_json::array({{{"id", "n1"}, {"title", "A"}}});
        }));
    settle();
    ui.events.clear();
  }
  ~HomeAfterFrame() override {
    screen.reset();
    settle();
  }

  void offer(const char* version) {
    backend.answer(api("/app-updates"),
                   CannedAnswer::json(200, QByteArray(R"({"data":{"version":")") + version +
                                               R"(","is_optional":1}})"));
  }
  // A new home screen, and its first frame.
  void openHome() {
    screen = std::make_unique<HomeScreen>(ctx());
    screen->resize(360, 690);
    screen->show();
    settle();
  }
  long notices() { return std::count(ui.events.begin(), ui.events.end(), "notice:n1"); }

  std::unique_ptr<HomeScreen> screen;
};

TEST_F(HomeAfterFrame, NoUpdateShowsTheNoticesOnce) {
  ASSERT_TRUE(started);
  offer("2.7.3");  // the running version
  openHome();
  EXPECT_TRUE(account().appUpdateChecked());
  ASSERT_TRUE(test::runUntil([&] { return notices() == 1; }));
  EXPECT_EQ(requests("/app-updates"), 1u);
  EXPECT_TRUE(ctx().get<HomeScreenFlags>().updateCheckStarted);
  // Another home screen and more frames: no second check, no notice again.
  screen->close();
  openHome();
  arrange(ctx()).announce();
  settle();
  EXPECT_EQ(requests("/app-updates"), 1u);
  EXPECT_EQ(notices(), 1);
}

// A check that got no answer (the start's host not resolved yet, no network) is asked again by
// the next home frame: a required update answered then still opens its screen.
TEST_F(HomeAfterFrame, AnUnansweredCheckIsAskedAgain) {
  ASSERT_TRUE(started);
  backend.answer(api("/app-updates"), CannedAnswer::json(503, "{}"));
  openHome();
  // Asked, and its failure taken in.
  ASSERT_TRUE(test::runUntil(
      [&] { return requests("/app-updates") == 1u && !account().appUpdateChecked(); }));
  settle();
  EXPECT_FALSE(account().availableUpdate().has_value());
  backend.answer(api("/app-updates"),
                 CannedAnswer::json(200, R"({"data":{"version":"2.7.4","is_optional":0}})"));
  screen->close();
  openHome();
  ASSERT_TRUE(test::runUntil([&] { return account().availableUpdate().has_value(); }));
  settle();
  EXPECT_EQ(requests("/app-updates"), 2u);
  EXPECT_TRUE(account().updateRequired());
  EXPECT_EQ(ui.events.back(), "offAllNamed:/UPDATE_ROUTE");
}

TEST_F(HomeAfterFrame, UpdateFirstThenNoticesAfterTheUpdateScreenCloses) {
  ASSERT_TRUE(started);
  offer("2.7.4");
  openHome();
  ASSERT_TRUE(test::runUntil([&] { return account().availableUpdate().has_value(); }));
  settle();
  EXPECT_NE(std::find(ui.events.begin(), ui.events.end(), "offAllNamed:/UPDATE_ROUTE"),
            ui.events.end());
  EXPECT_EQ(notices(), 0);
  // Home frames while the update screen is still open show nothing.
  arrange(ctx()).announce();
  settle();
  EXPECT_EQ(notices(), 0);
  // The update screen closes ("skip"): the next home frame shows the notices, once.
  ctx().get<HomeScreenFlags>().updateScreenClosed = true;
  openHome();
  EXPECT_EQ(notices(), 1);
  arrange(ctx()).announce();
  settle();
  EXPECT_EQ(notices(), 1);
  EXPECT_EQ(requests("/app-updates"), 1u);
}

}  // namespace
}  // namespace app
