/*
 * Checks when the splash leaves, where it goes and what it fetches on the way. The state runs on
 * virtual time: firstBuild() sets it going, advancing the time lets its timers fire, and the
 * resulting routes are read from the recorded events. The automatic timer and a tap on the enter
 * card lead to the same decision, which also builds the tray, and no more than one decision waits
 * at a time. Further tests hold the Worker back to show that the decision waits for the cached
 * dashboard, and check which font faces are loaded meanwhile.
 */
#include "app/view/screens/splash/splash_screen_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/core/utils/worker.h"
#include "app/data/storage/shared_store_models.h"
#include "app/view/screens/splash/splash_decision.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/font_warm_up.h"
#include "app/view/widgets/kit_style.h"
#include "tests/app/view/screens/splash/entry_fixture.h"
#include "tests/support/controllers_access.h"
#include "tests/support/gate.h"

namespace app::test {
namespace {

using namespace std::chrono_literals;

TEST(StartRouteTable, FourRows) {
  struct Row {
    bool login, cacheVersion, cached;
    StartRoute route;
  };
  // Six rows for four outcomes. Without a login the other two values do not matter, and with a
  // stale cache version it makes no difference whether a dashboard is cached; only with login and
  // version both present does the cached dashboard choose the kind of fetch.
  const Row rows[] = {
      {false, false, false, StartRoute::signIn},
      {false, true, true, StartRoute::signIn},
      {true, false, false, StartRoute::fetchThenHome},
      {true, false, true, StartRoute::fetchThenHome},
      {true, true, true, StartRoute::homeWithBackgroundFetch},
      {true, true, false, StartRoute::homeWithLoadingFetch},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.login << r.cacheVersion << r.cached);
    EXPECT_EQ(decideStartRoute(r.login, r.cacheVersion, r.cached), r.route);
  }
}

// Runs the state with a bare widget in place of the splash screen. The widget belongs to the
// fixture and so outlives the states that a test opens on it.
class SplashDecision : public EntryFixture {
 protected:
  std::unique_ptr<SplashScreenState> open() {
    auto state = std::make_unique<SplashScreenState>(ctx(), &screen);
    state->firstBuild();
    return state;
  }
  // The tray gets its menu as part of a decision, so an empty list means that none has run yet.
  bool trayBuilt() const { return !tray->menus.empty(); }

  QWidget screen;
};

TEST_F(SplashDecision, RowsAgainstTheBackend) {
  struct Case {
    const char* name;
    bool login, cacheVersion, cached;
    std::vector<std::string> atOnce;  // routes opened by the decision itself
    std::vector<std::string> atEnd;   // after the dashboard request has been answered
    std::size_t dashboardRequests;
    bool loadingMask;
  };
  // A stale version opens nothing until the dashboard is answered, then home once. With a valid
  // version but no cached dashboard, home opens at once under the loading mask and again after the
  // answer, hence two routes in the last row.
  const Case cases[] = {
      {"no session",
       false,
       true,
       true,
       {"offAllNamed:/SIGN_IN_ROUTE"},
       {"offAllNamed:/SIGN_IN_ROUTE"},
       0,
       false},
      {"stale cache version", true, false, true, {}, {"offAllNamed:/HOME_ROUTE"}, 1, false},
      {"cached dashboard",
       true,
       true,
       true,
       {"offAllNamed:/HOME_ROUTE"},
       {"offAllNamed:/HOME_ROUTE"},
       1,
       false},
      {"no cached dashboard",
       true,
       true,
       false,
       {"offAllNamed:/HOME_ROUTE"},
       {"offAllNamed:/HOME_ROUTE", "offAllNamed:/HOME_ROUTE"},
       1,
       true},
  };
  answerPayload("/dashboard", "demo_dashboard.payload");
  const LoginRp dashboard = demoDashboard();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what an earlier row may have stored, before this row adds only the parts it names.
    store().remove(storage_keys::kCacheVersion);
    store().remove(storage_keys::kLoginRp);
    store().setEncryptedToken("");
    ctx().get<ProcessValues>().setToken("");
    if (c.login) signIn();
    if (c.cacheVersion) store().setCacheVersion();
    // What the start's read of the cache gave the controller.
    arrange(ctx()).dashboard().reset();
    if (c.cached) arrange(ctx()).dashboard() = dashboard;
    // The row before leaves a finished status behind, which has to go before the next start.
    arrange(ctx()).dashboardStatus() = ReqStatus::INITIAL;
    ui.events.clear();
    tray->menus.clear();
    const std::size_t before = requests("/dashboard");

    auto state = open();
    // Half a second is the wait of a splash without a description, so the decision has just run.
    time->advance(500ms);
    // Looked at before settle() lets the answer in, which keeps the routes of the decision apart
    // from those of the fetch.
    EXPECT_EQ(navigation(), c.atOnce);
    EXPECT_TRUE(trayBuilt());
    settle();
    // The row without a session sends nothing, so its status is never LOADING and the wait ends by
    // itself.
    ASSERT_TRUE(runUntil([&] { return account().dashboardStatus() != ReqStatus::LOADING; }));
    settle();
    EXPECT_EQ(navigation(), c.atEnd);
    EXPECT_EQ(requests("/dashboard") - before, c.dashboardRequests);
    const bool masked = std::find(ui.events.begin(), ui.events.end(), "loading") != ui.events.end();
    EXPECT_EQ(masked, c.loadingMask);
  }
}

TEST_F(SplashDecision, NoDescriptionDecidesAfterHalfASecond) {
  auto state = open();
  // Checks both sides of the limit: nothing at 499 ms, the decision at 500.
  time->advance(499ms);
  EXPECT_TRUE(navigation().empty());
  EXPECT_FALSE(trayBuilt());
  time->advance(1ms);
  EXPECT_EQ(navigation(), std::vector<std::string>{"offAllNamed:/SIGN_IN_ROUTE"});
  EXPECT_TRUE(trayBuilt());
}

// A stored description lengthens the wait from 500 to 3000 ms, which leaves time to read it.
TEST_F(SplashDecision, ADescriptionWaitsThreeSeconds) {
  store().setAppDescription("Fast and private");
  auto state = open();
  time->advance(2999ms);
  EXPECT_TRUE(navigation().empty());
  time->advance(1ms);
  EXPECT_EQ(navigation(), std::vector<std::string>{"offAllNamed:/SIGN_IN_ROUTE"});
}

TEST_F(SplashDecision, TheEnterCardDecidesAtOnceAndTheAutomaticOneIsSkipped) {
  store().setAppDescription("Fast and private");
  auto state = open();
  // The tap comes at 1000 ms, well before the automatic decision at 3000. The later advance to
  // 6000 passes that point, so a second decision would show.
  time->advance(1000ms);
  state->tapEnterCard();
  EXPECT_TRUE(state->enteredByButton());
  time->advance(0ms);
  EXPECT_EQ(navigation(), std::vector<std::string>{"offAllNamed:/SIGN_IN_ROUTE"});
  time->advance(5s);
  EXPECT_EQ(navigation(), std::vector<std::string>{"offAllNamed:/SIGN_IN_ROUTE"})
      << "the automatic decision ran as well";
}

// Taps while a decision is waiting add nothing, but a tap after one has run starts another.
TEST_F(SplashDecision, OneDecisionWaitsAtATimeAndATapAfterOneDecidesAgain) {
  store().setAppDescription("Fast and private");
  struct Case {
    const char* name;
    std::function<void(SplashScreenState&)> play;
    // The expected number of decisions, each giving one route and one tray menu.
    std::size_t decisions;
  };
  const Case cases[] = {
      {"a double tap",
       [&](SplashScreenState& s) {
         time->advance(1000ms);
         s.tapEnterCard();
         s.tapEnterCard();
       },
       1},
      // The tap lands after the automatic timer has fired but before its decision has run.
      {"a tap racing the automatic decision",
       [&](SplashScreenState& s) { time->callAfter(3000ms, [&s] { s.tapEnterCard(); }); }, 1},
      {"a tap after the tapped decision",
       [&](SplashScreenState& s) {
         s.tapEnterCard();
         // Runs the decision of the first tap, so the second finds none waiting and counts anew.
         // Without this step the row would be a double tap with one decision.
         time->advance(0ms);
         s.tapEnterCard();
       },
       2},
      {"a tap after the automatic decision",
       [&](SplashScreenState& s) {
         time->advance(3000ms);
         s.tapEnterCard();
       },
       2},
      {"a double tap after the automatic decision",
       [&](SplashScreenState& s) {
         time->advance(3000ms);
         s.tapEnterCard();
         s.tapEnterCard();
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.events.clear();
    tray->menus.clear();
    // Opened before the row is played, so in the racing row the splash's own timer for 3000 ms is
    // set ahead of the tap's. The state ends with the round and takes its timers along.
    auto state = open();
    c.play(*state);
    time->advance(5s);
    // Builds a list with the same route repeated: two decisions expect the sign-in route twice.
    EXPECT_EQ(navigation(), std::vector<std::string>(c.decisions, "offAllNamed:/SIGN_IN_ROUTE"));
    EXPECT_EQ(tray->menus.size(), c.decisions) << "the tray is built once per decision";
  }
}

TEST_F(SplashDecision, ClearCacheButtonAfterThirteenSeconds) {
  signIn();
  store().setCacheVersion();
  store().setAppDescription("Fast and private");
  auto state = open();
  int changes = 0;
  QObject::connect(state.get(), &SplashScreenState::changed, [&] { ++changes; });
  // The automatic decision at 3 seconds falls within this wait, yet the count below allows one
  // change in all, that of the button.
  time->advance(12999ms);
  EXPECT_FALSE(state->showClearCacheButton());
  time->advance(1ms);
  EXPECT_TRUE(state->showClearCacheButton());
  EXPECT_EQ(changes, 1);

  // Clears the cached data but not the session, and fetches again under the mask.
  backend.answer(api("/dashboard"), testing::CannedAnswer::json(500, R"({"message":"down"})"));
  ui.events.clear();
  // The automatic decision may already have asked for the dashboard, so only a request beyond this
  // count belongs to the button.
  const std::size_t before = requests("/dashboard");
  state->pressClearCache();
  ASSERT_TRUE(runUntil([&] { return requests("/dashboard") > before; }));
  // The token survives and the description is gone, which separates the session from the cached
  // data.
  EXPECT_EQ(store().getEncryptedToken(), "session-token");
  EXPECT_EQ(store().getAppDescription(), "");
  EXPECT_EQ(store().getCacheVersion(), "2.4.0");
  // The events were emptied just before the press, so the mask has to be the first thing that it
  // causes.
  EXPECT_EQ(ui.events.front(), "loading");
}

TEST_F(SplashDecision, AClosedSplashDecidesNothing) {
  // Taken before the splash opens, so that equality after closing shows that it left no timer
  // behind.
  const std::size_t pending = time->pendingCount();
  auto state = open();
  // Queues a decision just before the state is destroyed, the case in which a late call would
  // reach a dead object.
  state->enterToApp();
  state.reset();
  EXPECT_EQ(time->pendingCount(), pending);
  // Goes past the longest wait of the splash, the 13 seconds of the button.
  time->advance(20s);
  EXPECT_TRUE(navigation().empty());
}

// Keeps the Worker's one thread busy until the gate opens.
QCoro::Task<> holdWorker(Worker& worker, test_support::Gate& busy) {
  // The work holds the gate by reference and runs on the Worker's thread, so the gate has to live
  // until the work has passed it.
  std::function<int()> work = [&busy] {
    busy.Pass();
    return 0;
  };
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<int> running = worker.run<int>(std::move(work));
  co_await std::move(running);
}

// The start as the program makes it: the controller's onInit begins the one read of the cached
// dashboard on the Worker, and the splash opens meanwhile.
class SplashAtStart : public EntryFixture {
 protected:
  // The controllers are left uninitialised, so a test can occupy the Worker before their start
  // queues the read.
  SplashAtStart() : EntryFixture(/*initialise=*/false) {}
};

TEST_F(SplashAtStart, TheDecisionWaitsForTheCachedDashboardRead) {
  answerPayload("/dashboard", "demo_dashboard.payload");
  signIn();
  store().setCacheVersion();
  // Stored while the Worker is still free; the gate below blocks any work that comes later.
  ASSERT_TRUE(setDashboard(ctx(), demoDashboard()));
  // The Worker is busy with work of its own (say a dashboard being stored): the read waits
  // behind it.
  test_support::Gate busy;
  startDetached(holdWorker(ctx().get<Worker>(), busy));
  // Waits until the Worker stands at the gate. Only then is it certain that the read started by
  // initControllers() queues behind it.
  ASSERT_TRUE(busy.WaitForArrivals(1));
  initControllers(ctx());
  ASSERT_TRUE(account().readingCachedDashboard());

  QWidget screen;
  auto state = std::make_unique<SplashScreenState>(ctx(), &screen);
  state->firstBuild();
  // Passes the automatic wait, then taps and waits again, so both ways to a decision have been
  // tried while the read is held up.
  time->advance(5s);
  state->tapEnterCard();
  time->advance(5s);
  drain();
  EXPECT_TRUE(navigation().empty()) << "decided before the cached dashboard was read";
  EXPECT_EQ(requests("/dashboard"), 0u);

  // Frees the Worker, which then reaches the read; the decision that was held back follows without
  // another tap or timer.
  busy.Open();
  ASSERT_TRUE(runUntil([&] { return !account().readingCachedDashboard(); }));
  ASSERT_TRUE(runUntil([&] { return !navigation().empty(); }));
  settle();
  ASSERT_TRUE(runUntil([&] { return account().dashboardStatus() != ReqStatus::LOADING; }));
  settle();
  // One decision, with the cached dashboard: home at once, fetched again behind it.
  EXPECT_EQ(navigation(), std::vector<std::string>{"offAllNamed:/HOME_ROUTE"});
  // The loading mask belongs to a start without a cached dashboard, so its absence shows that the
  // stored one was used.
  EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), "loading"), 0);
  EXPECT_EQ(requests("/dashboard"), 1u);
}

}  // namespace
}  // namespace app::test

namespace app::test {
namespace {

// Checks that the list of faces to warm covers the text styles in use, and that the warm-up gets
// through its list.
TEST_F(SplashDecision, TheTextStylesFacesInEachFamilyLoadWhileTheSplashWaits) {
  for (const char* language : {"en", "fa"}) {
    SCOPED_TRACE(language);
    ctx().get<SharedStore>().setLanguage(language);
    kit::fonts(ctx()).toggleFonts();
    // Read after the fonts have switched, since the families depend on the language.
    const std::vector<QFont> faces = facesToWarm(ctx());
    const CustomTextTheme theme = kit::textTheme(ctx());
    const auto warmed = [&](const QFont& face) {
      return std::any_of(faces.begin(), faces.end(), [&](const QFont& f) {
        // A face counts as warmed only if family, pixel size and weight all agree; the same family
        // in another size does not help.
        return f.family() == face.family() && f.pixelSize() == face.pixelSize() &&
               f.weight() == face.weight();
      });
    };
    const AppFonts::Families& names = kit::fonts(ctx()).families();
    // Five families with six styles each make 30 faces to look up per language.
    for (const std::string& family : {names.appFont, names.appFont2, names.appFont_nunito_extra,
                                      names.appFont_nunito_bold, names.appFont_sora_regular}) {
      for (const AppTextStyle& style : {theme.bold18, theme.semiBold25, theme.light12,
                                        theme.heavy10, theme.semiBold12, theme.regular14})
        EXPECT_TRUE(warmed(kit::font(family, style.size, style.weight))) << family << style.size;
    }
  }
  // In slices, each a call of its own, with no time passing.
  FontWarmUp warmUp(ctx(), nullptr);
  warmUp.start();
  // One advance by nothing has to carry all the slices through, including those queued by the
  // slices before them.
  advance(0ms);
  EXPECT_TRUE(warmUp.done());
}

}  // namespace
}  // namespace app::test
