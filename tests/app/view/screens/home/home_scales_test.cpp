// Home laid out in the windows that the display scales leave: 400 x 760 at a scale of one,
// 400 x 623 at 1.5 and 400 x 452 at two (a 1024-high desktop). The heights shrink with the
// window while the texts keep their size: nothing may overlap or be cut.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include "app/view/l10n/translations.h"
#include "app/view/screens/home/home_screen.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/toast_host.h"
#include "tests/app/view/screens/home/home_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

class HomeScales : public test::HomeFixture {
 protected:
  HomeScales() : host(bridge.host(), conf::kChannelName) {
    host.SetMethodCallHandler(
        [](const messaging::MethodCall& call, std::unique_ptr<messaging::MethodResult> result) {
          if (call.method == "getTunTraffic") {
            result->Success(messaging::EncodableList{messaging::EncodableValue(0),
                                                     messaging::EncodableValue(0)});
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

  // What toasts must leave clear on home: every shown view marked so, within the window.
  std::vector<const QWidget*> marked() {
    std::vector<const QWidget*> views;
    for (const QWidget* view : screen->findChildren<QWidget*>())
      if (keepsClearOfToasts(*view) && view->isVisible() && area(view).intersects(screen->rect()))
        views.push_back(view);
    return views;
  }

  // The views a toast must not cover, where shown with a text: the tiles, the button's texts
  // and circle, the lower panel.
  std::vector<const QWidget*> readerViews() {
    std::vector<const QWidget*> shown;
    for (const char* name : {"VpnControlPanel", "lastUpdateText", "connectButton",
                             "connectionStatusText", "connectedTimeText", "expiredDescription",
                             "renewButton", "AccountPlanInformation", "trafficRow"}) {
      const QWidget* view = find(name);
      if (!view || !view->isVisible() || !area(view).intersects(screen->rect())) continue;
      if (auto* label = qobject_cast<const QLabel*>(view); label && label->text().isEmpty())
        continue;
      shown.push_back(view);
    }
    return shown;
  }

  // The marks are the reader's views, not a box around them: each is marked, and no two marks
  // overlap unless one holds the other. A toast raised now covers none of the reader's views
  // (where the window leaves room for one).
  void expectMarksAndToast(const std::string& state, bool roomForToast) {
    SCOPED_TRACE(state);
    const auto marks = marked();
    const auto readers = readerViews();
    EXPECT_GE(readers.size(), 3u);
    for (const QWidget* view : readers) {
      const bool covered = std::any_of(marks.begin(), marks.end(), [view](const QWidget* mark) {
        return mark == view || mark->isAncestorOf(view);
      });
      EXPECT_TRUE(covered) << view->objectName().toStdString() << " is not kept clear";
    }
    for (std::size_t i = 0; i < marks.size(); ++i)
      for (std::size_t j = i + 1; j < marks.size(); ++j) {
        if (marks[i]->isAncestorOf(marks[j]) || marks[j]->isAncestorOf(marks[i])) continue;
        EXPECT_FALSE(area(marks[i]).intersects(area(marks[j])))
            << marks[i]->objectName().toStdString() << " overlaps "
            << marks[j]->objectName().toStdString();
      }
    if (!roomForToast) return;

    ToastHost toasts(ctx(), screen.get());
    toasts.setGeometry(screen->rect());
    Toast* toast = toasts.show(ctx().get<Translations>().qtr("connectionFailedMessage"),
                               kErrorToastColor, kErrorToastDuration);
    QApplication::processEvents();
    for (const QWidget* view : readers)
      EXPECT_FALSE(area(toast).intersects(area(view)))
          << "the toast at " << area(toast).y() << "+" << area(toast).height() << " covers "
          << view->objectName().toStdString() << " at " << area(view).y() << "+"
          << area(view).height();
  }

  messaging::MethodChannel host;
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

TEST_F(HomeScales, ToastsKeepClearOfTheButtonsCircleAndTextsNotOfItsBox) {
  // At a scale of two home scrolls, its reader's views filling the window: a toast covers one.
  const struct {
    const char* language;
    QSize window;
    bool roomForToast;
  } cases[] = {{"en", {400, 760}, true},
               {"fa", {400, 760}, true},
               {"en", {400, 623}, true},
               {"fa", {400, 623}, true},
               {"fa", {400, 452}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.window.height()));
    useLanguage(c.language);
    dashboardWithPlan();
    open(c.window);
    expectMarksAndToast("idle", c.roomForToast);
    sendState(31);
    settleView();
    expectMarksAndToast("connected", c.roomForToast);
    sendState(41);
    arrange(ctx()).isAccountExpired() = true;
    arrange(ctx()).announce();
    settleView();
    expectMarksAndToast("expired", c.roomForToast);
    arrange(ctx()).isAccountExpired() = false;
    arrange(ctx()).announce();
    screen.reset();
    drain();
  }
}

}  // namespace
}  // namespace app
