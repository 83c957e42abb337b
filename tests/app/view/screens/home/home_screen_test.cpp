// The home screen over the real controllers: the connect button through the Windows program's
// real tunnel channel (scripted engines), and the panels from the controller's fields.
#include "app/view/screens/home/home_screen.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "app/core/utils/detached_task.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/logic/settings/settings_controller.h"
#include "app/view/screens/home/account_plan_information.h"
#include "app/view/screens/home/connect_circle.h"
#include "app/view/screens/home/connect_vpn_button.h"
#include "app/view/screens/home/connection_info_widget.h"
#include "app/view/screens/home/connection_status_icons.h"
#include "app/view/screens/home/credit_bar.h"
#include "app/view/screens/home/plan_popup.h"
#include "app/view/screens/home/traffic_speed_widget.h"
#include "app/view/screens/home/vpn_control_panel.h"
#include "app/view/shell/emergency_connect_button.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/cached_network_image.h"
#include "app/view/widgets/cached_network_svg_image.h"
#include "app/view/widgets/linear_gradient_text.h"
#include "app/view/widgets/show_image_by_type.h"
#include "tests/app/view/screens/home/home_fixture.h"
#include "tests/support/controllers_access.h"
#include "tests/support/event_loop.h"

namespace app {
namespace {

using namespace std::chrono_literals;

// Runs the home screen against the tunnel peer, so that a tap goes through the channel to scripted
// engines and the state codes come back the same way. Calls are checked by counting lines in the
// peer's log.
class HomePeerTest : public test::WithTunnelPeer<test::HomeFixture> {
 protected:
  HomePeerTest() {
    initControllers(ctx());
    // A server is selected but no dashboard is loaded. That is enough for a tap to connect; tests
    // that need plan or account data call loadDashboard themselves.
    selection().setVpnService(xrayServer("de-1", "de1.example"));
  }
  // Lets pending work finish while the peer in the base class and the screen still exist;
  // HomeFixture's destructor drops the screen later.
  ~HomePeerTest() override { settle(); }

  // After the peer has settled, running animations are brought to their end, so that the tests
  // read the final look and the final slot contents. The check for a screen is needed because
  // settling can also happen before build().
  void settle() override {
    WithTunnelPeer::settle();
    if (screen) screen->finishAnimations();
  }
  void tapConnect() {
    auto* circle = find<ConnectCircle>("connectButton");
    // In a helper, a failed ASSERT leaves only the helper: the test goes on, with the failure
    // recorded and no click made.
    ASSERT_NE(circle, nullptr);
    QTest::mouseClick(circle, Qt::LeftButton);
    settle();
  }
  QString statusText() { return find<QLabel>("connectionStatusText")->text(); }
  // Reads the picture's path from a property of the circle. While connecting there is no icon and
  // the result is empty.
  QString iconAsset() {
    return find<ConnectCircle>("connectButton")->property("iconAsset").toString();
  }
};

TEST_F(HomePeerTest, ConnectButtonFollowsTheStateCodes) {
  build();
  EXPECT_EQ(iconAsset(), "assets/images/ic_power.svg");
  EXPECT_EQ(statusText(), "");
  EXPECT_NE(dynamic_cast<AccountPlanInformation*>(screen->lowerSlot().current()), nullptr);

  // A tap connects through the channel: the engine reports 3 and then 31.
  tapConnect();
  // The rest of the test describes a connected screen, so it stops here if the connect did not
  // succeed.
  ASSERT_EQ(connection().vpnStatus(), ReqStatus::SUCCESS);
  EXPECT_EQ(find<ConnectCircle>("connectButton")->look().circle, CircleLook::connected);
  EXPECT_EQ(iconAsset(), "assets/images/shield.svg");
  EXPECT_EQ(statusText(), "VPN CONNECTED");
  EXPECT_EQ(find<QLabel>("connectedTimeText")->text(), "0:00:00");
  EXPECT_NE(dynamic_cast<ConnectionStatusIcons*>(screen->statusSlot().current()), nullptr);
  EXPECT_NE(screen->lowerSlot().current()->findChild<QWidget*>("TrafficSpeedWidget"), nullptr);
  // Moves the virtual clock, so two seconds of connected time pass without waiting.
  time->advance(2s);
  settle();
  EXPECT_EQ(find<QLabel>("connectedTimeText")->text(), "0:00:02");

  // A tap on the connected circle disconnects: stopVpnTunnel, then 41.
  tapConnect();
  ASSERT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  EXPECT_EQ(peer.countOf("[orvanta/chan] >> stopVpnTunnel"), 1);
  EXPECT_EQ(iconAsset(), "assets/images/ic_power.svg");
  EXPECT_EQ(statusText(), "");
  // The slot is emptied on disconnect; the icons are not merely hidden in it.
  EXPECT_EQ(screen->statusSlot().current(), nullptr);
  EXPECT_NE(dynamic_cast<AccountPlanInformation*>(screen->lowerSlot().current()), nullptr);
}

TEST_F(HomePeerTest, StatusForEachCode) {
  build();
  // The rows run in order on one screen, so each also checks the change from the row before: 32
  // and 41 must take away what 31 put up. No tap is involved, only the state code.
  const struct {
    int code;
    CircleLook circle;
    const char* icon;
    const char* status;
    bool traffic;
  } cases[] = {
      {3, CircleLook::connecting, "", "", false},
      {31, CircleLook::connected, "assets/images/shield.svg", "VPN CONNECTED", true},
      {32, CircleLook::idle, "assets/images/ic_power.svg", "", false},
      {41, CircleLook::idle, "assets/images/ic_power.svg", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    sendState(c.code);
    settle();
    EXPECT_EQ(find<ConnectCircle>("connectButton")->look().circle, c.circle);
    EXPECT_EQ(iconAsset(), c.icon);
    EXPECT_EQ(statusText(), c.status);
    // The slot's widget is used without a null check: as long as the account is not expired, each
    // of these codes leaves some panel in the lower slot.
    EXPECT_EQ(screen->lowerSlot().current()->findChild<QWidget*>("TrafficSpeedWidget") != nullptr,
              c.traffic);
  }
}

TEST_F(HomePeerTest, TapWhileConnectingStopsTheConnect) {
  build();
  // The code alone puts the screen into the connecting state without asking an engine to connect.
  // That is why a count of 0 for amneziaConnect below shows that the tap started nothing.
  sendState(3);
  settle();
  ASSERT_EQ(find<ConnectCircle>("connectButton")->look().circle, CircleLook::connecting);
  tapConnect();
  EXPECT_EQ(peer.countOf("[orvanta/chan] >> stopVpnTunnel"), 1);
  EXPECT_EQ(peer.countOf("[orvanta/chan] >> amneziaConnect"), 0);
}

TEST_F(HomePeerTest, EmergencyConnectionLooksIdle) {
  build();
  // Set before the state code arrives, so the screen already knows it as an emergency connection
  // when 31 comes. The same code without this flag shows the shield and the connected texts.
  ctx().get<ProcessValues>().setIsConnectedToForceVpn(true);
  sendState(31);
  settle();
  EXPECT_EQ(find<ConnectCircle>("connectButton")->look().circle, CircleLook::idle);
  EXPECT_EQ(iconAsset(), "assets/images/ic_power.svg");
  EXPECT_EQ(statusText(), "");
  EXPECT_EQ(find<QLabel>("connectedTimeText")->text(), "");
  EXPECT_EQ(screen->statusSlot().current(), nullptr);
  EXPECT_NE(dynamic_cast<AccountPlanInformation*>(screen->lowerSlot().current()), nullptr);
}

TEST_F(HomePeerTest, ExpiredAccountOffersRenewal) {
  loadDashboard();
  build();
  // The account expires while the screen is already up. The write goes straight into the
  // controller's field, so announce() has to follow for the screen to take it in.
  arrange(ctx()).isAccountExpired() = true;
  arrange(ctx()).announce();
  settleView();
  EXPECT_EQ(iconAsset(), "assets/images/warning.svg");
  EXPECT_TRUE(find("expiredBox")->isVisible());
  EXPECT_FALSE(find<QLabel>("connectionStatusText")->isVisible());
  // Expiry clears both slots, so not even the plan panel that an idle screen shows remains.
  EXPECT_EQ(screen->lowerSlot().current(), nullptr);
  EXPECT_EQ(screen->statusSlot().current(), nullptr);
  // Taps reach toggleVpn, which does nothing while expired.
  tapConnect();
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  EXPECT_EQ(peer.countOf("[orvanta/chan] >> amneziaConnect"), 0);

  // The renew button: the plan screen when the dashboard says so, else the renewal address.
  std::vector<QUrl> opened;
  // Replaces the opening of addresses with a recorder, so no browser starts. It holds a reference
  // to the local vector above, and returning true reports success to the caller.
  ctx().get<UtilServices>().openUrl = [&](const QUrl& url) {
    opened.push_back(url);
    return true;
  };
  // A reference into the controller's own dashboard. The edits below take effect without
  // announce(), because the choice is made from the dashboard at the moment of the click.
  auto& data = *arrange(ctx()).dashboard()->data;
  data.appData = std::vector<AppData>{{"Account renewal", "https://renew.example/x", {}}};
  data.metaData = std::vector<AppData>{{"Show Account Renewal Page", "1", {}}};
  auto* renew = find<QAbstractButton>("renewButton");
  ASSERT_NE(renew, nullptr);
  renew->click();
  EXPECT_EQ(ui.events.back(), "toNamed:/PLAN_ROUTE");
  data.metaData = std::vector<AppData>{{"Show Account Renewal Page", "0", {}}};
  renew->click();
  // Exactly one address after two clicks: the first click went to the plan screen and opened
  // nothing.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toString(), "https://renew.example/x");
}

// The panels with a channel peer that answers every call and scripts the traffic counters.
// Before any server has named the application, the title shows the product's own name.
TEST_F(HomePeerTest, TheTitleNamesTheProductUntilTheServerNamesIt) {
  // No dashboard is loaded first, so the title has to come from the fallback.
  build();
  auto* title = find<QLabel>("appScaffoldTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "Orvanta");
}

// Uses a simple channel handler in place of the tunnel engines: state codes are sent by the test,
// traffic comes from a script, and other calls are only noted and answered with success.
class HomePanelsTest : public test::HomeFixture {
 protected:
  HomePanelsTest() : host(bridge.host(), conf::kChannelName) {
    // Installed before initControllers, so that a call made during their start already finds an
    // answer.
    host.SetMethodCallHandler(
        [this](const messaging::MethodCall& call, std::unique_ptr<messaging::MethodResult> result) {
          if (call.method == "getTunTraffic") {
            result->Success(
                messaging::EncodableList{messaging::EncodableValue(counters.front().first),
                                         messaging::EncodableValue(counters.front().second)});
            // The last pair is never removed. Reading it again gives a difference of 0, which
            // plays the idle seconds after a burst, and front() always has something to return as
            // long as a test does not assign an empty list.
            if (counters.size() > 1) counters.pop_front();
            return;
          }
          // Only calls other than the traffic poll get here, so the last entry is the last real
          // command even while the poll runs every second.
          methods.push_back(call.method);
          result->Success();
        });
    initControllers(ctx());
  }
  ~HomePanelsTest() override {
    // The order matters: the handler uses members of this object, so it must be gone before they
    // are destroyed, but the screen's last calls should still be answered. Hence the screen goes
    // first, then the pending work, then the handler.
    screen.reset();
    drain();
    host.SetMethodCallHandler(nullptr);
  }
  // One virtual second, which gives the chart one sample, with animations brought to their end.
  void second() {
    time->advance(1s);
    settleView();
  }

  messaging::MethodChannel host;
  // Running totals in bytes, received first and sent second. The chart shows the differences:
  // {1000, 1000} followed by {6000, 1700} is 5000 down and 700 up.
  std::deque<std::pair<int64_t, int64_t>> counters{{0, 0}};
  std::vector<std::string> methods;
};

TEST_F(HomePanelsTest, DelayLineBands) {
  loadDashboard();
  build();
  sendState(31);
  settleView();
  auto* line = find<PingLine>("pingLine");
  ASSERT_NE(line, nullptr);
  // The same limits as in the test of the band function, here as they reach the widget. Values
  // that are not measurements share one pale colour, and -2 and 0 even share the text, so only the
  // spinner tells them apart.
  const struct {
    int ping;
    const char* text;
    Argb color;
  } cases[] = {
      {199, "199 ms", 0xFF2ECC71}, {200, "200 ms", 0xFF8BC34A},   {599, "599 ms", 0xFF8BC34A},
      {600, "600 ms", 0xFFFFA726}, {1499, "1499 ms", 0xFFFFA726}, {1500, "1500 ms", 0xFFEF5350},
      {-2, "PING", 0x8AFFFFFF},    {-1, "Retry", 0x8AFFFFFF},     {0, "PING", 0x8AFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ping);
    arrange(ctx()).connectedServerPing() = c.ping;
    arrange(ctx()).announce();
    // Read straight after announce() without settling: the line must refresh within that call.
    EXPECT_EQ(line->findChild<QLabel*>("pingText")->text(), c.text);
    EXPECT_EQ(line->property("bandColor").toULongLong(), c.color);
    EXPECT_EQ(line->findChild<QWidget*>("spinner")->isVisibleTo(line), c.ping == 0);
  }
}

TEST_F(HomePanelsTest, ConnectionTextOfTheSelectedServer) {
  const struct {
    const char* name;
    const char* fastest;
    const char* text;
  } cases[] = {
      {"abcdefghijklmnopqrstuvwxyz1234", "0", "ABCDEFGHIJKLMNOPQRSTUVWXY..."},
      {"Frankfurt 2 :hot", "0", "FRANKFURT 2 :HOT"},
      {"Frankfurt 2", "1", ":ic_flash FRANKFURT 2"},
  };
  build();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored before loadDashboard, whose announce() makes the panel read it. Each row sets it
    // again, so the flash prefix of one row cannot leak into another.
    store().set("isCurrentConfigFastestKey", c.fastest);
    loadDashboard(c.name);
    auto* subtitle = find("selectedServerName");
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->property("text").toString(), QString::fromUtf8(c.text));
  }
  // Before a dashboard the panel has no tiles.
  arrange(ctx()).isDashboardLoaded() = false;
  arrange(ctx()).announce();
  EXPECT_FALSE(screen->controlPanel()->connectionTile()->isVisibleTo(screen->controlPanel()));
}

// The speed card's units and the delay are written as the language writes them.
// Units and numbers as the language writes them: Persian and Arabic with their own digits,
// decimal separator and percent sign, the measured figures too.
TEST_F(HomePanelsTest, UnitsAreWrittenInTheLanguage) {
  loadDashboard();
  ActivePlan plan;
  plan.planTrafficAmount = Json(50);
  // A quarter in the value makes the decimal separator visible, which Persian and Arabic write
  // differently from the other two.
  plan.totalRemainingTraffic = Json(36.25);
  arrange(ctx()).dashboard()->data->activePlan = plan;
  // Carries the Persian height from the first pass to the English one, so "fa" has to stay ahead
  // of "en" in the list.
  double persianTimeHeight = 0;
  struct Numbers {
    const char* language;
    // 5000 bytes divided by 1024 is about 4.88, shown as 4.9 with the KB unit.
    const char* total;  // 5000 bytes
    const char* ping;   // 120 ms
    const char* left;   // the plan's 36.25 left
  };
  for (const Numbers& numbers : {
           Numbers{"fa", "\u06F4\u066B\u06F9", "\u06F1\u06F2\u06F0",
                   "\u06F3\u06F6\u066B\u06F2\u06F5"},
           Numbers{"ar", "\u0664\u066B\u0669", "\u0661\u0662\u0660",
                   "\u0663\u0666\u066B\u0662\u0665"},
           Numbers{"zh", "4.9", "120", "36.25"},
           Numbers{"en", "4.9", "120", "36.25"},
       }) {
    const std::string language = numbers.language;
    SCOPED_TRACE(language);
    useLanguage(language.c_str());
    build();
    // The plan panel, shown while not connected.
    sendState(41);
    settleView();
    auto* left = find<QLabel>("trafficCreditDetail");
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->text().contains(QString::fromUtf8(numbers.left)))
        << left->text().toStdString();
    sendState(31);
    // Set anew in every pass, because the pass before has used up the script and left only its
    // last pair.
    counters = {{1000, 1000}, {6000, 1700}};
    auto* chart = find<TrafficSpeedWidget>("TrafficSpeedWidget");
    ASSERT_NE(chart, nullptr);
    // The first reading is only a baseline, so the sample needs more than one tick. The limit of
    // five lets a missing sample fail the checks below instead of looping forever.
    for (int i = 0; i < 5 && chart->downSamples().back() == 0; ++i) second();
    EXPECT_EQ(find<QLabel>("downTotalValue")->text(), QString::fromUtf8(numbers.total));
    // The connect starts a real delay probe of the loopback server: its result must not land
    // over the delay set here.
    ASSERT_TRUE(
        test_support::runUntil([&] { return !connectedInfo().isPingingConnectedServer(); }));
    arrange(ctx()).connectedServerPing() = 120;
    arrange(ctx()).announce();
    settleView();
    const auto& tr = ctx().get<Translations>();
    // The upload sample of 700 bytes stays under 1024 and keeps the plain unit, while the download
    // total has moved on to KB.
    EXPECT_EQ(find<QLabel>("upSpeedUnit")->text(), tr.qtr("unitBps"));
    EXPECT_EQ(find<QLabel>("downTotalUnit")->text(), tr.qtr("unitKB"));
    EXPECT_EQ(find<QLabel>("pingText")->text(), tr.qtr("pingMs", {numbers.ping}));
    // The connected time's digits stand as tall in every language.
    auto* time = find<QLabel>("connectedTimeText");
    // Measures the drawn digits themselves, not the line height, which can differ between fonts
    // even where the digits look equally tall.
    const double inkHeight = QFontMetricsF(time->font()).tightBoundingRect(time->text()).height();
    if (language == "en") {
      EXPECT_EQ(time->text().left(2), "0:");
      // If the Persian digits are 20 high, the English ones must lie between 18 and 24.
      EXPECT_GE(inkHeight, 0.9 * persianTimeHeight) << "Persian " << persianTimeHeight;
      EXPECT_LE(inkHeight, 1.2 * persianTimeHeight) << "Persian " << persianTimeHeight;
    }
    if (language == "ar") {
      EXPECT_EQ(time->text().left(2), QString::fromUtf8("\u0660:"));
    }
    if (language == "fa") persianTimeHeight = inkHeight;
    // Dropped before the next pass changes the language, so each screen is built fresh in its own
    // language.
    screen.reset();
    drain();
  }
}

TEST_F(HomePanelsTest, ChartSamplesABurstAndReturnsToItsScale) {
  loadDashboard();
  build();
  sendState(31);
  settleView();
  auto* chart = find<TrafficSpeedWidget>("TrafficSpeedWidget");
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(find<QLabel>("upSpeedValue")->text(), "0");
  EXPECT_EQ(find<QLabel>("upSpeedUnit")->text(), "B/s");
  EXPECT_EQ(find<QLabel>("downTotalUnit")->text(), "B");
  // The chart starts with a full window of 40 zeros, so its length stays the same as samples come
  // in.
  EXPECT_EQ(chart->upSamples(), std::vector<double>(40, 0.0));

  // One second of a 10 MiB/s download burst among idle seconds (the first non-zero counters
  // are the baseline).
  counters = {{1000, 1000}, {10486760, 1000}};
  // Stopped before the spy is attached, so the first change the spy records can only be a start.
  chart->scroll().stop();
  QSignalSpy restarts(&chart->scroll(), &QAbstractAnimation::stateChanged);
  for (int i = 0; i < 5 && chart->downSamples().back() == 0; ++i) second();
  // 10486760 minus the baseline of 1000 is 10485760, exactly 10 MiB.
  ASSERT_DOUBLE_EQ(chart->downSamples().back(), 10485760);
  ASSERT_EQ(chart->downSamples().size(), 40u);
  // The scale never falls below 1, also for a flat line. The upload scale stays there because the
  // sent total does not move.
  EXPECT_DOUBLE_EQ(chart->previousMaxDown(), 1);
  EXPECT_DOUBLE_EQ(chart->maxDown(), 10485760);
  EXPECT_DOUBLE_EQ(chart->maxUp(), 1);
  // The animation restarts with each sample (watched by its state changes: it runs on Qt's
  // own clock, so how far it has got depends on the machine).
  ASSERT_FALSE(restarts.isEmpty());
  EXPECT_EQ(restarts.front().at(0).value<QAbstractAnimation::State>(), QAbstractAnimation::Running);
  second();
  EXPECT_DOUBLE_EQ(chart->downSamples().back(), 0);
  // The previous scale has caught up with the current one: the burst is still in the window, so
  // both now have its height.
  EXPECT_DOUBLE_EQ(chart->previousMaxDown(), 10485760);
  EXPECT_EQ(find<QLabel>("downSpeedUnit")->text(), "B/s");

  // The burst leaves the window of 40 samples: the scale returns to 1.
  for (int i = 0; i < 38; ++i) second();
  // The burst entered at index 39. The idle second above and these 38 have moved it 39 places, to
  // the oldest position, where it still sets the scale.
  EXPECT_DOUBLE_EQ(chart->downSamples().front(), 10485760);
  EXPECT_DOUBLE_EQ(chart->maxDown(), 10485760);
  // The 40th step pushes the burst out. The current scale drops to 1, while the previous one still
  // remembers the burst.
  second();
  EXPECT_DOUBLE_EQ(chart->previousMaxDown(), 10485760);
  EXPECT_DOUBLE_EQ(chart->maxDown(), 1);
  EXPECT_EQ(chart->downSamples(), std::vector<double>(40, 0.0));
}

// The frosted strip is blurred once for what lies behind it, not once per animation frame.
TEST_F(HomePanelsTest, ChartBlursItsStripOnlyWhenWhatLiesBehindItChanges) {
  loadDashboard();
  build();
  sendState(31);
  settleView();
  auto* chart = find<TrafficSpeedWidget>("TrafficSpeedWidget");
  ASSERT_NE(chart, nullptr);
  // Holds the animation at a chosen time, forces a paint through grab() and returns the key of the
  // strip's image. An equal key means that the image was reused, a different one that it was made
  // again.
  const auto stripAt = [&](int ms) {
    chart->scroll().stop();
    chart->scroll().setCurrentTime(ms);
    chart->grab();
    return chart->frostedStrip().cacheKey();
  };
  const qint64 idle = stripAt(0);
  EXPECT_FALSE(chart->frostedStrip().isNull());
  // The scroll position has moved but the line behind the strip is flat, so nothing there has
  // changed and the image is kept.
  EXPECT_EQ(stripAt(300), idle);
  EXPECT_EQ(stripAt(700), idle);
  // A burst enters at the right: the strip at the left still shows the flat line.
  counters = {{1000, 1000}, {10486760, 1000}};
  for (int i = 0; i < 5 && chart->downSamples().back() == 0; ++i) second();
  ASSERT_DOUBLE_EQ(chart->downSamples().back(), 10485760);
  EXPECT_EQ(stripAt(500), idle);
  // Once the burst has scrolled under the strip, the strip is blurred anew, and each frame that
  // moves it there shows a different blur.
  for (int i = 0; i < 39; ++i) second();
  // 39 idle seconds move the burst from the newest place to the oldest, at the left where the
  // strip is.
  ASSERT_DOUBLE_EQ(chart->downSamples().front(), 10485760);
  const qint64 early = stripAt(100);
  EXPECT_NE(early, idle);
  EXPECT_NE(stripAt(900), early);
}

TEST_F(HomePanelsTest, DisconnectAndConnectAgainStartsAFlatChart) {
  loadDashboard();
  build();
  sendState(31);
  settleView();
  counters = {{1000, 1000}, {6000, 1700}};
  auto* chart = find<TrafficSpeedWidget>("TrafficSpeedWidget");
  ASSERT_NE(chart, nullptr);
  for (int i = 0; i < 5 && chart->downSamples().back() == 0; ++i) second();
  // 6000 minus 1000 down, and below it 1700 minus 1000 up.
  EXPECT_DOUBLE_EQ(chart->downSamples().back(), 5000);
  EXPECT_DOUBLE_EQ(chart->upSamples().back(), 700);
  EXPECT_EQ(find<QLabel>("downTotalValue")->text(), "4.9");
  sendState(41);
  settleView();
  EXPECT_EQ(find<TrafficSpeedWidget>("TrafficSpeedWidget"), nullptr);
  sendState(31);
  settleView();
  // Looked up again because the disconnect removed the old chart; the earlier pointer must not be
  // used any more.
  chart = find<TrafficSpeedWidget>("TrafficSpeedWidget");
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->downSamples(), std::vector<double>(40, 0.0));
  // The scripted counters still stand at 6000, yet the new chart's total is 0: a new connection
  // counts from its own baseline.
  EXPECT_EQ(find<QLabel>("downTotalValue")->text(), "0");
}

TEST_F(HomePanelsTest, PlanPanelBarsAndPopup) {
  loadDashboard();
  auto& data = *arrange(ctx()).dashboard()->data;
  ActivePlan plan;
  plan.planTrafficAmount = Json(0);  // no divisor: the flows give 0
  plan.fullUsedAmount = Json(5);
  plan.totalRemainingTraffic = Json(0);
  plan.titleTranslations = Json{{"en", "Gold"}, {"fa", "طلایی"}};
  data.activePlan = plan;
  // A list that is present but has no entries, which makes the popup show its line about no
  // upcoming plan and the reserve link.
  data.inQueuePlans = std::vector<InQueuePlan>{};
  data.appData = std::vector<AppData>{{"Account renewal", "https://renew.example/x", {}}};
  build();
  auto* panel = find<AccountPlanInformation>("AccountPlanInformation");
  ASSERT_NE(panel, nullptr);
  const auto fill = panel->trafficHalf()->slider()->fill();
  // With a plan amount of 0 no share can be worked out, and the bar is then filled over its whole
  // width.
  EXPECT_DOUBLE_EQ(fill.width, panel->trafficHalf()->slider()->width());
  EXPECT_EQ(panel->trafficHalf()->title()->text(), "Traffic left");

  plan.isPlanTrafficAmountUnlimited = true;
  // The dashboard holds its own copy of the plan, so a change to the local one has to be assigned
  // again and announced.
  data.activePlan = plan;
  arrange(ctx()).announce();
  EXPECT_EQ(panel->trafficHalf()->title()->text(), "Unlimited traffic");
  EXPECT_EQ(panel->trafficHalf()->slider()->fill().colors.first, 0xFF3CA55C);

  QWidget* card = openPlanPopup(panel->popup());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->findChild<QLabel*>("activePlanTitle")->text(), "Gold");
  auto* none = card->findChild<QLabel*>("notHaveUpcomingPlan");
  ASSERT_NE(none, nullptr);
  EXPECT_NE(card->findChild<QLabel*>("reserveNowLink"), nullptr);
  // The short text stands on one line beside the link, not wrapped in a narrow column.
  card->adjustSize();
  // The label must be at least as wide as its text and lower than two lines, which together rule
  // out a wrapped text.
  EXPECT_GE(none->width(), none->fontMetrics().horizontalAdvance(none->text()));
  EXPECT_LT(none->height(), 2 * none->fontMetrics().lineSpacing());
}

// The frame's emergency button floats at the bottom end corner; the plan panel (and the
// picture at its end) keeps clear of it, in both directions.
TEST_F(HomePanelsTest, PlanPanelClearsTheEmergencyButton) {
  loadDashboard();
  ctx().get<ApiSession>().forceConfig = QStringLiteral("e30=");
  build();
  // The same screen is turned from one direction to the other, so the panel has to give up the
  // room on one side and claim it on the other.
  for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    screen->setLayoutDirection(direction);
    arrange(ctx()).announce();
    settleView();
    auto* panel = find<AccountPlanInformation>("AccountPlanInformation");
    ASSERT_NE(panel, nullptr);
    QWidget* button = screen->scaffold()->emergencyButton();
    ASSERT_TRUE(button->isVisibleTo(screen->window()));
    // The two widgets have different parents, so both rectangles are taken to window coordinates
    // before they are compared.
    const QRect onPanel(panel->mapTo(screen->window(), QPoint()), panel->size());
    const QRect onButton(button->mapTo(screen->window(), QPoint()), button->size());
    EXPECT_FALSE(onPanel.intersects(onButton)) << direction;
    // Keeps the test from passing with a panel that avoids the button by shrinking to almost
    // nothing.
    EXPECT_GT(onPanel.width(), screen->width() / 2);
  }
}

// A tile's picture, or its progress circle while it loads, fills the tile's picture box
// rather than standing at its own 30 by 30 cut to the box.
TEST_F(HomePanelsTest, TilePicturesFillTheirBox) {
  loadDashboard();
  auto& server = arrange(ctx()).selectedVpnService();
  ASSERT_TRUE(server);
  // Set before build(), so the connection tile has a picture address from its first layout.
  server->iconPath = "https://pictures.test/flags/de.svg";
  build();
  int checked = 0;
  for (const char* tile : {"protocolTile", "connectionTile"}) {
    SCOPED_TRACE(tile);
    auto* picture = find<QWidget>(tile)->findChild<ShowImageByType*>();
    ASSERT_NE(picture, nullptr);
    if (!picture->url()) continue;  // no picture address: nothing to show
    ++checked;
    // A picture is shown by one of two widget classes; the casts give both branches the common
    // type that the conditional expression needs.
    QWidget* view = picture->svgView() ? static_cast<QWidget*>(picture->svgView())
                                       : static_cast<QWidget*>(picture->rasterView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->size(), picture->size());
  }
  // Tiles without an address are skipped above, so this makes sure that at least one was really
  // measured.
  EXPECT_GT(checked, 0);
}

TEST_F(HomePanelsTest, ProtocolTileAsksWhileConnected) {
  loadDashboard();
  build();
  screen->controlPanel()->onProtocolTap();
  EXPECT_EQ(ui.events.back(), "toNamed:/PROTOCOL_ROUTE");
  sendState(31);
  settleView();
  // Cleared so that the navigation from the first tap cannot be mistaken for a result of the
  // second.
  ui.events.clear();
  screen->controlPanel()->onProtocolTap();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.events.back(), "confirm:Changing Protocol disconnects the VPN. Continue?");
  ui.dialogs.back()->confirm();
  // Confirming starts the disconnect, whose remaining steps run in later turns of the event loop;
  // the dialog and the route are checked after them.
  drain();
  EXPECT_TRUE(ui.dialogs.back()->closed);
  EXPECT_EQ(ui.events.back(), "toNamed:/PROTOCOL_ROUTE");
  EXPECT_EQ(methods.back(), "stopVpnTunnel");
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST_F(HomePanelsTest, StatusIndicatorsFollowTheSettings) {
  loadDashboard();
  build();
  sendState(31);
  settleView();
  // The split indicator looks at the mode first and falls back to the direct apps only when no
  // mode is given. A mode that is not a number switches it off, even though the direct apps are
  // set in that row.
  const struct {
    const char* name;
    const char* gps;
    const char* splitMode;
    const char* directApps;
    const char* share;
    bool gpsOn, splitOn, shareOn;
  } cases[] = {
      {"AllOff", "0", "", "0", "0", false, false, false},
      {"Gps", "1", "", "0", "0", true, false, false},
      {"SplitFromDirectApps", "0", "", "1", "0", false, true, false},
      {"SplitMode", "0", "1", "0", "0", false, true, false},
      {"SplitNotANumber", "0", "abc", "1", "0", false, false, false},
      {"Share", "0", "", "0", "1", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All four keys are written in every row, so no value is left over from the row before. The
    // indicators read them again on announce().
    store().set("gpsSpoofingKey", c.gps);
    store().set("splitTunnelModeKey", c.splitMode);
    store().set("directSelectedAppKey", c.directApps);
    store().set("shareVpnKey", c.share);
    arrange(ctx()).announce();
    EXPECT_EQ(find("gpsSpoofingIcon")->property("active").toBool(), c.gpsOn);
    EXPECT_EQ(find("splitTunnelingIcon")->property("active").toBool(), c.splitOn);
    EXPECT_EQ(find("shareVpnIcon")->property("active").toBool(), c.shareOn);
  }
  // These tips depend on the last row of the table, where sharing is on and the location setting
  // is off; a row added after it would change them.
  EXPECT_EQ(find("shareVpnIcon")->toolTip(), QString::fromUtf8("Share VPN \u2014 Active"));
  EXPECT_EQ(find("gpsSpoofingIcon")->toolTip(), QString::fromUtf8("GPS spoofing \u2014 Inactive"));
  // The pointer and a tap reach each indicator itself (its tip), not the column behind it.
  for (const char* name : {"gpsSpoofingIcon", "splitTunnelingIcon", "shareVpnIcon"}) {
    QWidget* icon = find(name);
    QWidget* column = icon->parentWidget();
    // childAt() returns the topmost child at that point, so the check fails if another widget lies
    // over the icon.
    EXPECT_EQ(column->childAt(icon->geometry().center()), icon) << name;
  }
}

TEST_F(HomePanelsTest, ModeTileAndItsPreset) {
  loadDashboard();
  selectDns("0");
  build();
  auto* panel = screen->controlPanel();
  ASSERT_TRUE(panel->modeTile()->isVisibleTo(panel));
  EXPECT_EQ(find("selectedDnsName")->property("text").toString(), "None");
  // A preset picked on the DNS screen shows at once, without a new dashboard.
  ctx().get<SettingsController>().selectDns(1);
  // Checked only as "not None" and not empty, so the test does not depend on what the second
  // preset is called.
  EXPECT_NE(find("selectedDnsName")->property("text").toString(), "None");
  EXPECT_FALSE(find("selectedDnsName")->property("text").toString().isEmpty());
  ctx().get<SettingsController>().selectDns(0);
  EXPECT_EQ(find("selectedDnsName")->property("text").toString(), "None");
  panel->modeTile()->tap();
  EXPECT_EQ(ui.events.back(), "toNamed:/DNS_SCREEN_ROUTE");
  panel->connectionTile()->tap();
  EXPECT_EQ(ui.events.back(), "toNamed:/NODE_SELECTION_ROUTE");

  // The loaded dashboard has no user yet, so one is created before its flag can be set.
  arrange(ctx()).dashboard()->data->user = User{};
  arrange(ctx()).dashboard()->data->user->isChildProtectionEnabled = true;
  arrange(ctx()).announce();
  EXPECT_FALSE(panel->modeTile()->isVisibleTo(panel));
  arrange(ctx()).dashboard()->data->user->isChildProtectionEnabled = false;
  // Changes a copy of the selected server and hands it back through the selection. An unknown
  // protocol affects only the mode tile; the connection tile stays.
  VpnService unknown = *selection().selectedVpnService();
  unknown.protocolType = ProtocolType::unknown;
  selection().setVpnService(unknown);
  EXPECT_FALSE(panel->modeTile()->isVisibleTo(panel));
  EXPECT_TRUE(panel->connectionTile()->isVisibleTo(panel));
}

TEST_F(HomePanelsTest, AddressTable) {
  loadDashboard();
  build();
  sendState(31);
  // The connect starts a real address lookup and a delay probe against loopback servers. Both must
  // have ended, or a late result would overwrite the values that the table sets.
  ASSERT_TRUE(test::runUntil([&] {
    return !connectedInfo().isFetchingPublicIp() && !connectedInfo().isPingingConnectedServer();
  }));
  settleView();
  auto* ip = find<IpValue>("ipValue");
  ASSERT_NE(ip, nullptr);
  // Several widgets in the row can carry the same name, so one visible widget among them is
  // enough.
  auto shown = [&](const char* name) {
    for (auto* w : ip->findChildren<QWidget*>(QString::fromLatin1(name)))
      if (w->isVisibleTo(ip)) return true;
    return false;
  };
  // The spinner follows the running lookup alone. Without an address, an idle row shows dots while
  // the VPN is down and the retry mark while it is up. A known address stays on show during a
  // lookup, but no tap is taken until the lookup ends.
  const struct {
    const char* name;
    std::optional<std::string> address;
    bool running;
    ReqStatus status;
    bool spinner, dots, retry, addressShown, tappable;
  } cases[] = {
      {"AbsentRunning", std::nullopt, true, ReqStatus::SUCCESS, true, false, false, false, false},
      {"AbsentIdleDown", std::nullopt, false, ReqStatus::INITIAL, false, true, false, false, false},
      {"AbsentIdleUp", std::nullopt, false, ReqStatus::SUCCESS, false, false, true, false, true},
      {"PresentRunning", "198.51.100.4", true, ReqStatus::SUCCESS, true, false, false, true, false},
      {"PresentIdle", "198.51.100.4", false, ReqStatus::SUCCESS, false, false, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    arrange(ctx()).publicIp() = c.address;
    arrange(ctx()).isFetchingPublicIp() = c.running;
    arrange(ctx()).vpnStatus() = c.status;
    // The fields are written directly and only this widget is refreshed, so the rest of the screen
    // does not react to states that no tunnel has reported.
    ip->refresh();
    EXPECT_EQ(shown("spinner"), c.spinner);
    EXPECT_EQ(shown("ipDots"), c.dots);
    EXPECT_EQ(shown("ipRetry"), c.retry);
    EXPECT_EQ(shown("ipAddress"), c.addressShown);
    EXPECT_EQ(ip->tappable(), c.tappable);
  }
  // Sets the state for the tap explicitly, so it does not depend on which row of the table came
  // last.
  arrange(ctx()).vpnStatus() = ReqStatus::SUCCESS;
  arrange(ctx()).isFetchingPublicIp() = false;

  // A tap on the address looks it up again; elsewhere on the card it measures the delay.
  arrange(ctx()).publicIp() = std::nullopt;
  arrange(ctx()).announce();
  // The connect has already used both servers, so the checks below compare against these counts
  // and not against 0.
  const int lookups = ipServer.requests();
  const int probes = probeServer.requests();
  QTest::mouseClick(ip, Qt::LeftButton, {}, QPoint(4, ip->height() / 2));
  ASSERT_TRUE(test::runUntil([&] { return connectedInfo().publicIp().has_value(); }));
  EXPECT_GT(ipServer.requests(), lookups);
  // The address row keeps the tap to itself: the card behind it has started no delay probe.
  EXPECT_EQ(probeServer.requests(), probes);
  arrange(ctx()).isFetchingPublicIp() = true;  // a lookup runs: the address row takes no tap
  arrange(ctx()).announce();
  QTest::mouseClick(ip, Qt::LeftButton, {}, QPoint(4, ip->height() / 2));
  // The same click at the same place now passes through the busy row to the card, which starts a
  // probe.
  ASSERT_TRUE(test::runUntil([&] { return probeServer.requests() > probes; }));
  // Waits for the probe to end, so it does not outlast the test.
  ASSERT_TRUE(test::runUntil([&] { return !connectedInfo().isPingingConnectedServer(); }));
  arrange(ctx()).isFetchingPublicIp() = false;
}

}  // namespace
}  // namespace app
