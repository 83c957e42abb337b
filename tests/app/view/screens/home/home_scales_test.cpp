// Home laid out in the windows that the display scales leave: 400 x 760 at a scale of one,
// 400 x 623 at 1.5 and 400 x 452 at two (a 1024-high desktop). The heights shrink with the
// window while the texts keep their size: nothing may overlap or be cut.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include "app/view/screens/home/home_screen.h"
#include "app/view/theme/screen_util.h"
#include "tests/app/view/screens/home/home_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

class HomeScales : public test::HomeFixture {
 protected:
  HomeScales() : host(bridge.host(), conf::kChannelName) {
    host.SetMethodCallHandler(
        [](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
          if (call.method == "getTunTraffic") {
            result->Success(
                engine::EncodableList{engine::EncodableValue(0), engine::EncodableValue(0)});
            return;
          }
          result->Success();
        });
    initControllers(ctx());
  }
  ~HomeScales() override {
    screen.reset();
    drain();
    host.SetMethodCallHandler(nullptr);
  }

  void dashboardWithPlan() {
    loadDashboard("Frankfurt 1");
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
    plan.titleTranslations = Json{{"en", "Gold 3 months"}, {"fa", "طلایی ۳ ماهه"}};
    data.activePlan = plan;
    arrange(ctx()).announce();
  }

  void open(QSize window) {
    // The root sets the units from the window.
    ctx().get<ScreenUtil>().setWindowSize(QSizeF(window));
    build();
    screen->resize(window);
    settleView();
  }

  QRect area(const QWidget* view) const {
    return QRect(view->mapTo(screen.get(), QPoint(0, 0)), view->size());
  }

  // The views a reader sees on home, each of which must stand clear of the others.
  std::vector<const QWidget*> pieces() {
    std::vector<const QWidget*> shown;
    for (const char* name :
         {"appScaffoldTopBar", "VpnControlPanel", "lastUpdateRow", "connectButton",
          "connectionStatusText", "connectedTimeText", "expiredDescription", "renewButton",
          "AccountPlanInformation", "trafficRow", "versionText"}) {
      const QWidget* view = find(name);
      if (!view || !view->isVisible()) continue;
      if (auto* label = qobject_cast<const QLabel*>(view); label && label->text().isEmpty())
        continue;
      shown.push_back(view);
    }
    return shown;
  }

  void expectWhole(const std::string& state) {
    SCOPED_TRACE(state);
    const auto shown = pieces();
    EXPECT_GE(shown.size(), 5u);
    // A page taller than the window scrolls: each view lies in the window or the page.
    const QRect page = screen->rect().united(area(find("homeBody")));
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_TRUE(page.contains(area(shown[i])))
          << shown[i]->objectName().toStdString() << " leaves the page";
      for (std::size_t j = i + 1; j < shown.size(); ++j)
        EXPECT_FALSE(area(shown[i]).intersects(area(shown[j])))
            << shown[i]->objectName().toStdString() << " overlaps "
            << shown[j]->objectName().toStdString();
    }
    // The title stands whole in its bar.
    auto* title = find<QLabel>("appScaffoldTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_GE(title->height(), title->sizeHint().height());
    EXPECT_TRUE(area(find("appScaffoldTopBar")).contains(area(title)));
  }

  engine::MethodChannel host;
};

TEST_F(HomeScales, NothingOverlapsAtAnyScale) {
  const struct {
    const char* language;
    QSize window;
  } cases[] = {
      {"en", {400, 760}}, {"en", {400, 623}}, {"en", {400, 452}},
      {"fa", {400, 760}}, {"fa", {400, 623}}, {"fa", {400, 452}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.window.height()));
    useLanguage(c.language);
    dashboardWithPlan();
    open(c.window);
    expectWhole("idle");
    sendState(31);
    settleView();
    expectWhole("connected");
    sendState(41);
    arrange(ctx()).isAccountExpired() = true;
    arrange(ctx()).announce();
    settleView();
    expectWhole("expired");
    arrange(ctx()).isAccountExpired() = false;
    arrange(ctx()).announce();
    screen.reset();
    drain();
  }
}

}  // namespace
}  // namespace app
