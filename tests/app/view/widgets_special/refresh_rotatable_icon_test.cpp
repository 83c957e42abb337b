/*
 * Checks a refresh icon widget from outside, through its geometry, its rotation state, its click
 * callback and the pixels it paints. The tests build icons from an Options value and the fixture's
 * context, then drive them with simulated left clicks and by showing or hiding them. Rotation is
 * observed through the QAbstractAnimation found among the icon's children, so a change in how the
 * icon owns its animation would break those tests. The last test replaces the callback with the
 * real controller and looks at the toast status after a click.
 */
#include "app/view/widgets/refresh_rotatable_icon.h"

#include <QAbstractAnimation>
#include <QTest>

#include "tests/app/view/widgets_special/widgets_special_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

class RefreshRotatableIconTest : public test::WidgetsSpecialTest {};

TEST_F(RefreshRotatableIconTest, ClickableOrNotBoxedOrNot) {
  struct Case {
    const char* name;
    bool clickable, boxed;
    QSize base;
    int refreshesPerClick;
  };
  const std::vector<Case> cases = {
      {"not clickable: the icon alone, no reaction", false, false, QSize(25, 25), 0},
      {"not clickable even when boxed", false, true, QSize(25, 25), 0},
      {"an icon button", true, false, QSize(41, 41), 1},
      {"boxed: the 35 by 50 box", true, true, QSize(35, 50), 1},
  };
  for (const auto& c : cases) {
    RefreshRotatableIcon::Options options;
    options.isClickable = c.clickable;
    options.isBoxed = c.boxed;
    RefreshRotatableIcon icon(ctx(), options);
    int refreshes = 0;
    icon.setOnRefresh([&] { ++refreshes; });
    icon.show();
    // baseRect leaves the padding out while size includes it: a 25 by 25 base gives a 35 by 25
    // widget.
    EXPECT_EQ(icon.baseRect().size(), c.base) << c.name;
    // The default padding: 5 width units left and right, none above and below.
    EXPECT_EQ(icon.size(), c.base + QSize(10, 0)) << c.name;
    QTest::mouseClick(&icon, Qt::LeftButton, {}, icon.baseRect().center());
    EXPECT_EQ(refreshes, c.refreshesPerClick) << c.name;
    if (c.clickable && c.boxed) {
      // The box in the refresh colour, above the icon.
      const QImage picture = icon.grab().toImage();
      // Sampled 6 pixels below the top edge at the horizontal centre, to hit the box's fill and
      // not the icon drawn over its middle.
      EXPECT_EQ(picture.pixel(icon.baseRect().center().x(), icon.baseRect().top() + 6), 0xFF7F27ECu)
          << c.name;
    }
  }
}

TEST_F(RefreshRotatableIconTest, StandsStillUnlessRotating) {
  RefreshRotatableIcon::Options options;
  options.padding = QMargins(2, 3, 4, 5);
  RefreshRotatableIcon icon(ctx(), options);
  // QMargins takes left, top, right, bottom, so the base starts at x 2, y 3.
  EXPECT_EQ(icon.baseRect().topLeft(), QPoint(2, 3));
  EXPECT_FALSE(icon.isRotating());
  EXPECT_EQ(icon.angle(), 0.0);
  icon.setRotating(true);
  EXPECT_TRUE(icon.isRotating());
  icon.setRotating(false);
  EXPECT_EQ(icon.angle(), 0.0);
}

// No timer runs while the icon stands still or cannot be seen.
TEST_F(RefreshRotatableIconTest, TurnsOnlyWhileRotatingAndShown) {
  QWidget window;
  auto* icon = new RefreshRotatableIcon(ctx(), {}, &window);
  auto* turn = icon->findChild<QAbstractAnimation*>();
  // The lambda below dereferences this pointer, so the test has to stop here if no animation is
  // found.
  ASSERT_NE(turn, nullptr);
  const auto running = [&] { return turn->state() == QAbstractAnimation::Running; };
  window.show();
  EXPECT_FALSE(running());
  icon->setRotating(true);
  EXPECT_TRUE(running());
  icon->setRotating(false);
  EXPECT_FALSE(running());
  icon->setRotating(true);
  // Rotation stays requested while the window is hidden, so showing it again must restart the
  // animation without another setRotating call.
  window.hide();
  EXPECT_FALSE(running());
  window.show();
  EXPECT_TRUE(running());
  // Rotating from the start, but not yet shown.
  RefreshRotatableIcon::Options options;
  options.isRotating = true;
  RefreshRotatableIcon hidden(ctx(), options);
  EXPECT_EQ(hidden.findChild<QAbstractAnimation*>()->state(), QAbstractAnimation::Stopped);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST_F(RefreshRotatableIconTest, APressRefreshesTheDashboardWithToastsEvenWhileOneRuns) {
  RefreshRotatableIcon icon(ctx(), {});
  icon.show();
  // Set before the click, so that a press which gave way to a running refresh would leave the
  // toast status unchanged and fail the test.
  arrange(ctx()).dashboardStatus() = ReqStatus::LOADING;  // a refresh is already running
  QTest::mouseClick(&icon, Qt::LeftButton, {}, icon.baseRect().center());
  // The press started another one (forced), with its toast.
  EXPECT_EQ(ctx().get<AccountController>().refreshToastStatus(), ReqStatus::LOADING);
  drain();
}

}  // namespace
}  // namespace app
