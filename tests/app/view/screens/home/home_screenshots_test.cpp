// Pictures of the home screen in its main states, in the six languages, written when
// ORVANTA_SCREENSHOT_DIR names a folder (run under Xvfb with QT_QPA_PLATFORM=xcb for real
// fonts); skipped otherwise.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>

#include "app/core/config/api_environment.h"
#include "app/core/utils/detached_task.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/network/api_session.h"
#include "app/view/screens/home/account_plan_information.h"
#include "app/view/screens/home/connect_circle.h"
#include "app/view/screens/home/connect_vpn_button.h"
#include "app/view/screens/home/plan_popup.h"
#include "app/view/screens/home/traffic_speed_widget.h"
#include "app/view/theme/app_appearance.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/app_theme.h"
#include "app/view/theme/screen_util.h"
#include "tests/app/view/screens/home/home_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

using namespace std::chrono_literals;

// Fixture behind both picture tests, run once per language code. Its constructor brings up a host
// channel answering from a scripted traffic queue, then the language, fonts, version, app name,
// controllers and plan data. A test then calls open() once, moves the screen through its states
// and calls shoot() for each picture. The constructor finishes before the folder check in the test
// body, so a skipped test still pays for this setup.
class HomeShots : public test::HomeFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  HomeShots() : host(bridge.host(), conf::kChannelName) {
    // The handler captures this and reads counters only when a call arrives, by which time the
    // members exist. Methods other than getTunTraffic get an empty success, so callers are never
    // left waiting for a reply.
    host.SetMethodCallHandler(
        [this](const messaging::MethodCall& call, std::unique_ptr<messaging::MethodResult> result) {
          if (call.method == "getTunTraffic") {
            result->Success(
                messaging::EncodableList{messaging::EncodableValue(counters.front().first),
                                         messaging::EncodableValue(counters.front().second)});
            // The last pair is never popped: front() stays valid and further polls repeat the
            // final totals.
            if (counters.size() > 1) counters.pop_front();
            return;
          }
          result->Success();
        });
    dir = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    language = GetParam();
    useLanguage(language);
    installFontSubstitutions();
    ctx().get<ApiEnvironment>().currentAppVersion = QStringLiteral("2.6.3");
    ctx().get<DashboardValues>().currentAppName = "Orvanta";
    initControllers(ctx());
    dashboard();
  }
  // The screen goes first and pending work is drained while the handler can still answer. The
  // handler is removed last because it holds this.
  ~HomeShots() override {
    screen.reset();
    drain();
    host.SetMethodCallHandler(nullptr);
  }

  // Fills the loaded dashboard with a plan whose figures agree: 31 used plus 19 remaining makes
  // 50, and a start 10 days back with an end 20 days ahead leaves 20 days. Dates come from the
  // fixture's clock, not the wall clock. The data is edited in place, so announce() comes after
  // the last change.
  void dashboard() {
    loadDashboard("Frankfurt 2");
    auto& data = *arrange(ctx()).dashboard()->data;
    ActivePlan plan;
    const QDateTime now = time->now();
    plan.createdAt = DateTime::parseIso(now.addDays(-10).toString(Qt::ISODate).toStdString());
    plan.expireDate = DateTime::parseIso(now.addDays(20).toString(Qt::ISODate).toStdString());
    plan.totalRemainingDays = Json(20);
    plan.planTrafficAmount = Json(50);
    plan.fullUsedAmount = Json(31);
    plan.totalRemainingTraffic = Json(19);
    plan.isPlanTrafficAmountUnlimited = false;
    plan.trafficAmountUnitTranslations = Json{{"en", "GB"}, {"fa", "گیگ"}, {"ar", "غيغابايت"},
                                              {"tr", "GB"}, {"zh", "GB"},  {"es", "GB"}};
    plan.titleTranslations =
        Json{{"en", "Gold 3 months"}, {"fa", "طلایی ۳ ماهه"}, {"ar", "ذهبي ٣ أشهر"},
             {"tr", "Altın 3 ay"},    {"zh", "黄金 3 个月"},  {"es", "Oro 3 meses"}};
    data.activePlan = plan;
    InQueuePlan next;
    next.titleTranslations = Json{{"en", "Silver 1 month"}, {"fa", "نقره‌ای ۱ ماهه"},
                                  {"ar", "فضي شهر واحد"},   {"tr", "Gümüş 1 ay"},
                                  {"zh", "白银 1 个月"},    {"es", "Plata 1 mes"}};
    data.inQueuePlans = std::vector<InQueuePlan>{next};
    arrange(ctx()).announce();
  }

  HomeScreen& open() {
    HomeScreen& home = build();
    applyAppearance(ctx(), home);
    settleView();
    return home;
  }

  // Settles the view, then grabs the whole window rather than just the screen widget. The name
  // "idle" in "fa" becomes home_idle_fa.png. A failed save leaves only this function, so the test
  // goes on to its next picture. Call it after open(), since it dereferences screen.
  void shoot(const std::string& name) {
    settleView();
    QApplication::processEvents();
    const QString file =
        QDir(dir).filePath(QString::fromStdString("home_" + name + "_" + language + ".png"));
    ASSERT_TRUE(screen->window()->grab().save(file)) << file.toStdString();
  }

  void second() {
    time->advance(1s);
    settleView();
  }

  messaging::MethodChannel host;
  // Cumulative totals, received first and sent second. The queue must never be empty, because the
  // handler reads front() unchecked.
  std::deque<std::pair<int64_t, int64_t>> counters{{0, 0}};
  QString dir;
  std::string language;
};

TEST_P(HomeShots, MainStates) {
  // An unset variable and one set to an empty string both read as an empty QString, so both skip.
  if (dir.isEmpty()) GTEST_SKIP() << "ORVANTA_SCREENSHOT_DIR is not set";
  QDir().mkpath(dir);
  open();
  shoot("idle");

  // The emergency button floats at the bottom end corner, clear of the plan panel's picture.
  ctx().get<ApiSession>().forceConfig = QStringLiteral("e30=");
  arrange(ctx()).announce();
  shoot("idle_emergency");
  // Cleared and announced again so the following pictures show no emergency button.
  ctx().get<ApiSession>().forceConfig.clear();
  arrange(ctx()).announce();

  sendState(3);
  // Holds the ripple at a fixed value, 1800 in all, so the picture does not depend on when it is
  // taken. The nullopt below lifts the hold before the next state.
  screen->connectButton()->circle()->freezeRipple(300 + 5 * 200 + 500);
  shoot("connecting");

  screen->connectButton()->circle()->freezeRipple(std::nullopt);
  sendState(31);
  // Waits for the address and for the running ping to end. Otherwise a late ping result could
  // replace the fixed 120 set below.
  ASSERT_TRUE(test::runUntil([&] {
    return connectedInfo().publicIp().has_value() && !connectedInfo().isPingingConnectedServer();
  }));
  arrange(ctx()).connectedServerPing() = 120;
  // Traffic with a burst: a few quiet seconds, one busy one, quieter again.
  std::int64_t rx = 1000, tx = 1000;
  counters = {{rx, tx}};
  // Per-step increments, summed below because the handler reports totals: the first step turns
  // 1000 received into 41000, and the burst turns 311000 into 6811000.
  const std::int64_t steps[][2] = {{40000, 9000},   {120000, 20000},   {90000, 15000},
                                   {60000, 30000},  {6500000, 800000}, {300000, 60000},
                                   {150000, 40000}, {80000, 25000},    {200000, 50000},
                                   {110000, 30000}, {90000, 20000}};
  for (const auto& step : steps) {
    rx += step[0];
    tx += step[1];
    counters.push_back({rx, tx});
  }
  // Twelve seconds for twelve queued readings: the baseline and eleven steps.
  for (int i = 0; i < 12; ++i) second();
  auto* chart = screen->findChild<TrafficSpeedWidget*>(QStringLiteral("TrafficSpeedWidget"));
  ASSERT_NE(chart, nullptr);
  // Paused before it is positioned, so the chart stands still at 500 ms in both the screen picture
  // and the enlarged card.
  chart->scroll().pause();
  chart->scroll().setCurrentTime(500);
  arrange(ctx()).announce();
  shoot("connected");
  // The speed card three times as large, to read its units.
  const QPixmap card = chart->grab();
  ASSERT_TRUE(
      card.scaled(card.size() * 3)
          .save(QDir(dir).filePath(QString::fromStdString("home_units_" + language + ".png"))));

  sendState(41);
  arrange(ctx()).isAccountExpired() = true;
  arrange(ctx()).announce();
  shoot("expired");
  // Reset so the popup is pictured for a plan that has not expired.
  arrange(ctx()).isAccountExpired() = false;
  arrange(ctx()).announce();
  settleView();

  auto* plan = screen->findChild<AccountPlanInformation*>(QStringLiteral("AccountPlanInformation"));
  ASSERT_NE(plan, nullptr);
  // The popup comes last, so it covers none of the other pictures.
  ASSERT_NE(openPlanPopup(plan->popup()), nullptr);
  shoot("plan_popup");
}

// A scale of two on a 1024-high desktop leaves a window of 400 x 452: home scrolls rather than
// laying its parts over each other.
TEST_P(HomeShots, ShortWindow) {
  if (dir.isEmpty()) GTEST_SKIP() << "ORVANTA_SCREENSHOT_DIR is not set";
  QDir().mkpath(dir);
  // The scaling helper learns the size before open() builds the screen; the widget can only be
  // resized once it exists.
  ctx().get<ScreenUtil>().setWindowSize(QSizeF(400, 452));
  open();
  screen->resize(400, 452);
  shoot("idle_400x452");
  sendState(31);
  shoot("connected_400x452");
}

// Two tests in six languages give twelve runs, and the code in each file name keeps their pictures
// apart.
INSTANTIATE_TEST_SUITE_P(Languages, HomeShots,
                         ::testing::Values("en", "fa", "ar", "tr", "zh", "es"));

}  // namespace
}  // namespace app
