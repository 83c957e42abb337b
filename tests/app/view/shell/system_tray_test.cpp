/*
 * Drives the tray menu along the path of a real click: a build hands the items to the tray and a
 * map from item id to action to the sink, so a test builds the menu first and then clicks by
 * position. Clearing the cache asks a question and, on a yes, stops a running tunnel, signs out
 * and goes to the sign-in screen. Exit stops a running tunnel and waits for its report, for at
 * most five seconds of virtual time, before the process ends. The parameterised tests put the
 * tray's exit and the retry sheet's exit through the same quit, of which only one can be under
 * way.
 */
#include "app/view/shell/system_tray.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/core/utils/detached_task.h"
#include "app/data/network/api_session.h"
#include "app/logic/settings/settings_controller.h"
#include "app/view/shell/settings_shell_ports.h"
#include "app/view/widgets/app_bottom_sheets.h"
#include "app/view/widgets/modal_route.h"
#include "app/view/widgets/overlay_host.h"
#include "app/view/widgets/process_exit.h"
#include "tests/app/view/screens/splash/entry_fixture.h"

namespace app::test {
namespace {

using namespace std::chrono_literals;

class TrayMenu : public EntryFixture {
 protected:
  SystemTray& systemTray() { return ctx().get<SystemTray>(); }

  // Builds the menu and keeps the actions the root view would be given.
  void build(bool recreate = false) {
    // The sink is set before the build so that it receives this build's actions. Each delivery
    // replaces the whole map, which is why ids of an earlier menu find no action afterwards.
    systemTray().setActionsSink([this](auto actions) { this->actions = std::move(actions); });
    startDetached(systemTray().initSystemTray(recreate));
    drain();
  }
  // Clicks the menu item at `position` through the id the root view would receive.
  void click(std::size_t position) {
    ASSERT_FALSE(tray->menus.empty());
    const auto& item = tray->menus.back().at(position);
    ASSERT_FALSE(item.separator);
    ASSERT_TRUE(actions.count(item.id)) << "no action for item " << item.id;
    actions.at(item.id)();
  }
  std::vector<QString> labels() const {
    std::vector<QString> out;
    for (const auto& item : tray->menus.back()) out.push_back(item.separator ? "-" : item.label);
    return out;
  }

  std::map<std::string, std::function<void()>> actions;
};

// Positions in the full menu, separators included: they sit at 1, 3 and 5, so the items have the
// even places.
constexpr std::size_t kClearCache = 0, kShow = 2, kHide = 4, kExit = 6;

TEST_F(TrayMenu, OrderLabelsAndFreshIdsFollowTheLanguage) {
  installSettingsShellPorts(ctx());
  build();
  ASSERT_EQ(tray->menus.size(), 1u);
  EXPECT_EQ(labels(), (std::vector<QString>{"Clear cache", "-", "Show", "-", "Hide", "-", "Exit"}));
  EXPECT_TRUE(tray->iconPath.endsWith("assets/images/app_icon.ico"));
  // A copy of the first menu, kept so that its ids can be compared after the rebuild has added a
  // second one.
  const auto firstIds = tray->menus.back();
  EXPECT_TRUE(window.events.empty()) << "a first build brings nothing to the front";

  // A change of language goes through the settings controller and rebuilds the menu, with new
  // ids, and brings the window to the front.
  QWidget screen;
  systemTray().attachTo(&screen);
  startDetached(ctx().get<SettingsController>().updateLanguage("fa"));
  ASSERT_TRUE(runUntil([&] { return tray->menus.size() == 2; }));
  EXPECT_EQ(labels(), (std::vector<QString>{"پاک کردن حافظهٔ موقت", "-", "نمایش", "-", "پنهان کردن",
                                            "-", "خروج"}));
  for (std::size_t i = 0; i < firstIds.size(); ++i)
    EXPECT_NE(tray->menus.back()[i].id, firstIds[i].id);
  // The window is not minimised here, so there is no restore before the show.
  EXPECT_EQ(window.events, (std::vector<std::string>{"wm.show", "wm.focus"}));
  // The old ids lead nowhere; the new ones reach the actions.
  EXPECT_EQ(actions.count(firstIds[kHide].id), 0u);
  click(kHide);
  EXPECT_EQ(desktop->hides, 1);
}

TEST_F(TrayMenu, ShowRestoresAMinimisedWindowThenFocuses) {
  build();
  // Only a minimised window gets the extra restore, and it must come first: focus goes last, to a
  // window that is already on the screen.
  window.minimized = true;
  click(kShow);
  drain();
  EXPECT_EQ(window.events, (std::vector<std::string>{"wm.restore", "wm.show", "wm.focus"}));
}

// Both answers are given in one session, the refusal first, so the second half also shows that a
// refusal leaves the item usable.
TEST_F(TrayMenu, ClearCacheActsOnlyOnThePositiveAnswer) {
  signIn();
  connect();
  build();
  // Connecting in the setup has already sent connects, so the later check compares with this count
  // and not with zero.
  const int connects = calls("amneziaConnect");

  desktop->answer = false;
  click(kClearCache);
  settle();
  // Lets delayed work come due before the checks, since something that merely had not happened yet
  // would look like nothing happening.
  advance(6s);
  ASSERT_EQ(desktop->questions.size(), 1u);
  EXPECT_EQ(desktop->questions[0],
            (std::vector<QString>{ctx().get<Translations>().qtr("clearCacheDes"), "OK", "Cancel"}));
  EXPECT_EQ(calls("stopVpnTunnel"), 0);
  EXPECT_EQ(store().getEncryptedToken(), "session-token");
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::SUCCESS);
  EXPECT_TRUE(navigation().empty());

  desktop->answer = true;
  // Taken before the click, because the check is about the token that pending requests hold at
  // that moment.
  const auto tokenBefore = ctx().get<ApiSession>().cancelToken();
  click(kClearCache);
  settle();
  advance(6s);
  EXPECT_TRUE(tokenBefore->isCancelled()) << "pending requests are cancelled";
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  EXPECT_EQ(calls("amneziaConnect"), connects) << "clearing the cache never connects";
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  EXPECT_EQ(store().getEncryptedToken(), "");
  EXPECT_EQ(navigation(), (std::vector<std::string>{"offAllNamed:/SIGN_IN_ROUTE"}));
  ASSERT_FALSE(theme->applied.empty());
  EXPECT_EQ(theme->applied.back(), defaultAppColors());
}

// With no tunnel there is no stop to wait for, so the sign-out is complete without moving the
// clock.
TEST_F(TrayMenu, ClearCacheWithoutATunnelSignsOutAtOnce) {
  signIn();
  build();
  desktop->answer = true;
  click(kClearCache);
  settle();
  EXPECT_EQ(calls("stopVpnTunnel"), 0);
  EXPECT_EQ(store().getEncryptedToken(), "");
  EXPECT_EQ(navigation(), (std::vector<std::string>{"offAllNamed:/SIGN_IN_ROUTE"}));
}

// What the tunnel side had seen when the process was told to end.
struct AtExit {
  // The starting values are ones that a correct exit cannot leave behind, so a callback that never
  // ran fails the checks.
  int stops = -1;
  ReqStatus status = ReqStatus::LOADING;
  std::chrono::milliseconds at{-1};
};

TEST_F(TrayMenu, ExitStopsARunningTunnelAndWaitsForItsStop) {
  signIn();
  connect();
  build();
  AtExit seen;
  // The state is captured inside the exit call itself; read after the wait, it could already
  // include a stop that was reported too late.
  desktop->onExit = [&] {
    seen = {calls("stopVpnTunnel"), connection().vpnStatus(), time->elapsed()};
  };
  // The clock is virtual and this test never advances it, so an equal time at the exit means that
  // the quit did not wait on a timer.
  const auto start = time->elapsed();
  click(kExit);
  ASSERT_TRUE(runUntil([&] { return !desktop->exitCodes.empty(); }));
  EXPECT_EQ(desktop->exitCodes, std::vector<int>{0});
  EXPECT_EQ(seen.stops, 1);
  EXPECT_EQ(seen.status, ReqStatus::INITIAL) << "the stop was reported before the exit";
  EXPECT_EQ(seen.at, start) << "no wait beyond the reported stop";
  // A second click while exiting does nothing more.
  click(kExit);
  settle();
  EXPECT_EQ(desktop->exitCodes.size(), 1u);
}

TEST_F(TrayMenu, ExitWaitsAtMostTheBoundForAStopThatNeverReports) {
  signIn();
  connect();
  build();
  test_support::Gate stall;
  // The engine's stop blocks at the gate, so the tunnel cannot report it and only the time limit
  // can end the wait.
  peer.engines.xray.during_stop = [&] { stall.Pass(); };
  click(kExit);
  // The clock must not move before the stop has begun. After that, 4999 ms leave the process
  // running and one more, 5000 in all, ends it.
  ASSERT_TRUE(runUntil([&] { return stall.arrived() >= 1; }));
  drain();
  time->advance(4999ms);
  drain();
  EXPECT_TRUE(desktop->exitCodes.empty()) << "ended before the bound";
  time->advance(1ms);
  ASSERT_TRUE(runUntil([&] { return !desktop->exitCodes.empty(); }));
  EXPECT_EQ(desktop->exitCodes, std::vector<int>{0});
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  // Opened before the test returns so that the blocked stop can finish; the gate is a local and
  // must outlive its use by the engine.
  stall.Open();
  settle();
}

TEST_F(TrayMenu, ExitWithoutATunnelEndsAtOnceWithoutADisconnect) {
  build();
  click(kExit);
  ASSERT_TRUE(runUntil([&] { return !desktop->exitCodes.empty(); }));
  EXPECT_EQ(desktop->exitCodes, std::vector<int>{0});
  EXPECT_EQ(calls("stopVpnTunnel"), 0);
}

// The retry sheet's "exit" quits as the tray's does: the tunnel is stopped and its stop awaited
// before the process ends, and one quit at a time, whichever entry asked first.
enum class ExitEntry { tray, retrySheet };
// GoogleTest finds this function by argument-dependent lookup and uses it to name the parameter in
// its messages.
void PrintTo(ExitEntry entry, std::ostream* out) {
  *out << (entry == ExitEntry::tray ? "the tray's exit" : "the retry sheet's exit");
}

class BothExits : public TrayMenu, public ::testing::WithParamInterface<ExitEntry> {
 protected:
  struct Ended {
    int code = -1;
    int stops = -1;
    ReqStatus status = ReqStatus::LOADING;
    std::chrono::milliseconds at{-1};
    bool operator==(const Ended&) const = default;
  };

  // The tray ends the process through the desktop and the sheet through ProcessExit. Both are
  // recorded in one list, so a second end shows up whichever way it comes.
  BothExits() {
    desktop->onExit = [this] { record(desktop->exitCodes.back()); };
    ctx().get<ProcessExit>().exit = [this](int code) { record(code); };
    root.resize(360, 690);
    host = new OverlayHost(ctx(), root);
    root.show();
  }

  void record(int code) {
    ended.push_back({code, calls("stopVpnTunnel"), connection().vpnStatus(), time->elapsed()});
  }
  // The sheet is opened anew for each press, so it can be pressed while a quit is already waiting.
  void press(ExitEntry entry) {
    if (entry == ExitEntry::tray) return click(kExit);
    ModalRoute* sheet = showRetryBottomSheet(ctx(), *host, [] {});
    ASSERT_NE(sheet, nullptr);
    auto* exitButton = sheet->findChild<QWidget*>("exitButton");
    ASSERT_NE(exitButton, nullptr);
    QTest::mouseClick(exitButton, Qt::LeftButton);
  }
  // The two entries end with different codes, 0 and 1, so the code tells which of them the quit
  // belongs to.
  static int codeOf(ExitEntry entry) { return entry == ExitEntry::tray ? 0 : 1; }
  // Signs in, connects and quits through the entry under test; the quit then waits in the
  // tunnel's stop until `stall` opens.
  void quitStalled(test_support::Gate& stall) {
    signIn();
    connect();
    build();
    peer.engines.xray.during_stop = [&stall] { stall.Pass(); };
    press(GetParam());
    ASSERT_TRUE(runUntil([&] { return stall.arrived() >= 1; }));
    drain();
  }

  QWidget root;
  OverlayHost* host = nullptr;
  std::vector<Ended> ended;
};

TEST_P(BothExits, TheTunnelIsStoppedAndItsStopAwaitedBeforeTheEnd) {
  signIn();
  connect();
  build();
  const auto start = time->elapsed();
  press(GetParam());
  ASSERT_TRUE(runUntil([&] { return !ended.empty(); }));
  settle();
  // The whole list is compared: exactly one end, with the entry's own code, after one stop, with
  // the tunnel reported as down and no virtual time gone by.
  EXPECT_EQ(ended, (std::vector<Ended>{{codeOf(GetParam()), 1, ReqStatus::INITIAL, start}}));
}

TEST_P(BothExits, AnExitWhileQuittingAddsNothing) {
  test_support::Gate stall;
  // An ASSERT inside the helper would only leave the helper; this wrapper ends the test as well,
  // before it works with a quit that never started.
  ASSERT_NO_FATAL_FAILURE(quitStalled(stall));
  const ExitEntry other = GetParam() == ExitEntry::tray ? ExitEntry::retrySheet : ExitEntry::tray;
  press(other);
  press(GetParam());
  drain();
  EXPECT_TRUE(ended.empty());
  // The gate is still closed, so the time limit ends the quit. With the tray first, the single end
  // has code 0 even though the sheet's exit was pressed later; with the sheet first it has code 1.
  time->advance(5s);
  ASSERT_TRUE(runUntil([&] { return !ended.empty(); }));
  stall.Open();
  settle();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].code, codeOf(GetParam()));
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
}

TEST_P(BothExits, ARetryWhileQuittingDoesNothing) {
  test_support::Gate stall;
  ASSERT_NO_FATAL_FAILURE(quitStalled(stall));
  int retries = 0;
  ModalRoute* sheet = showRetryBottomSheet(ctx(), *host, [&] { ++retries; });
  ASSERT_NE(sheet, nullptr);
  auto* retryButton = sheet->findChild<QWidget*>("retryButton");
  ASSERT_NE(retryButton, nullptr);
  QTest::mouseClick(retryButton, Qt::LeftButton);
  drain();
  // The sheet still opens while the quit waits, but its button no longer reaches the callback.
  EXPECT_EQ(retries, 0);
  // Here the quit ends because the stop is reported: the gate opens and the clock stays where it
  // was.
  stall.Open();
  ASSERT_TRUE(runUntil([&] { return !ended.empty(); }));
  settle();
}

// Test names may not contain spaces, so the words from PrintTo cannot serve here and each entry
// gets a short name of its own.
INSTANTIATE_TEST_SUITE_P(Entries, BothExits,
                         ::testing::Values(ExitEntry::tray, ExitEntry::retrySheet),
                         [](const auto& info) {
                           return std::string(info.param == ExitEntry::tray ? "Tray"
                                                                            : "RetrySheet");
                         });

}  // namespace
}  // namespace app::test
