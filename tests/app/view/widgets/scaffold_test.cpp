// The screen frame: when there is a top bar and which leading view it has, the back order, the
// drawer, the padding and the page gradient.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "app/data/network/api_session.h"
#include "app/view/shell/emergency_connect_button.h"
#include "app/view/widgets/app_scaffold.h"
#include "tests/app/view/widgets/kit_fixture.h"
#include "tests/support/event_loop.h"

namespace app {
namespace {

// Puts AppScaffold frames on the navigator's current screen and reads back their bar, leading
// button, drawer, margins, colours and emergency button. A test fills an AppScaffoldArgs, hands it
// to make() and then acts on the shown frame with clicks and keys. State outside the arguments,
// such as the window size, the route stack and the session's forceConfig, is set before make() is
// called. Loops that build several frames delete each one before the next, so that only one lies
// on the screen at a time.
class Scaffold : public test::KitFixture {
 protected:
  // The arguments are moved away, so a test that needs a widget again keeps its own pointer to it.
  // The frame goes on the screen that is current at the call, so navigate first. Its geometry is
  // set by hand, and it needs show() because a child added to a visible parent stays hidden until
  // then.
  AppScaffold* make(AppScaffoldArgs args) {
    auto* frame = new AppScaffold(ctx(), std::move(args), navigator->currentScreen());
    frame->setGeometry(navigator->currentScreen()->rect());
    frame->show();
    return frame;
  }
  static QIcon icon() {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::white);
    return QIcon(pixmap);
  }
};

TEST_F(Scaffold, TopBarAndLeadingViewMatrix) {
  enum class Leading { none, back, drawer };
  // The five flags from title to drawerIcon are the input; topBar and leading are what the frame
  // must show for them.
  struct Case {
    const char* name;
    bool title, action, back, drawer, drawerIcon;
    bool topBar;
    Leading leading;
  };
  // A title, an action or a back button brings the bar; a drawer with its icon does not do so
  // alone. The drawer button needs the drawer, its icon and a bar, and it gives way to back: the
  // last row sets all five flags and still expects back.
  const Case cases[] = {
      {"nothing", false, false, false, false, false, false, Leading::none},
      {"drawer and icon alone", false, false, false, true, true, false, Leading::none},
      {"title", true, false, false, false, false, true, Leading::none},
      {"action", false, true, false, false, false, true, Leading::none},
      {"back", false, false, true, false, false, true, Leading::back},
      {"icon without drawer", true, false, false, false, true, true, Leading::none},
      {"drawer without icon", true, false, false, true, false, true, Leading::none},
      {"drawer and icon", true, false, false, true, true, true, Leading::drawer},
      {"back before drawer", true, true, true, true, true, true, Leading::back},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppScaffoldArgs args;
    if (c.title) args.title = QStringLiteral("Settings");
    QWidget* action = c.action ? new QLabel("bell") : nullptr;
    args.action = action;
    args.hasBackButton = c.back;
    if (c.drawer) args.drawer = new QLabel("drawer");
    if (c.drawerIcon) args.drawerIcon = icon();
    args.body = new QLabel("body");
    AppScaffold* frame = make(std::move(args));
    EXPECT_EQ(frame->topBar() != nullptr, c.topBar);
    QAbstractButton* leading = frame->leadingButton();
    switch (c.leading) {
      case Leading::none:
        EXPECT_EQ(leading, nullptr);
        break;
      case Leading::back:
        ASSERT_NE(leading, nullptr);
        EXPECT_EQ(leading->objectName(), "appScaffoldBack");
        break;
      case Leading::drawer:
        ASSERT_NE(leading, nullptr);
        EXPECT_EQ(leading->objectName(), "appScaffoldDrawerButton");
        break;
    }
    if (c.topBar) {
      // Adding 0.5 before the cast rounds the scaled height to the nearest whole pixel instead of
      // cutting it off.
      EXPECT_EQ(frame->topBar()->height(), static_cast<int>(ctx().get<ScreenUtil>().h(40) + 0.5));
      if (action) {
        // The action was made without a parent, so this shows that the frame has taken it into the
        // bar.
        EXPECT_TRUE(frame->topBar()->isAncestorOf(action));
      }
      EXPECT_EQ(frame->titleLabel() != nullptr, c.title);
    }
    delete frame;
  }
}

TEST_F(Scaffold, BackRunsOnBackFirstThenClosesExactlyOneRoute) {
  navigator->toNamed("/b");
  navigator->toNamed("/c");
  std::vector<std::vector<std::string>> seenByOnBack;
  AppScaffoldArgs args;
  args.hasBackButton = true;
  // Records the stack as it is while the callback runs. Three names here and two after the click
  // prove that onBack comes before the route closes, and that only "/c" goes.
  args.onBack = [&] { seenByOnBack.push_back(navigator->stackNames()); };
  args.body = new QLabel("body");
  AppScaffold* frame = make(std::move(args));
  QTest::mouseClick(frame->leadingButton(), Qt::LeftButton);
  ASSERT_EQ(seenByOnBack.size(), 1u);
  EXPECT_EQ(seenByOnBack[0], (std::vector<std::string>{"/a", "/b", "/c"}));
  EXPECT_EQ(navigator->stackNames(), (std::vector<std::string>{"/a", "/b"}));
  // Handles what the closing route left queued while the vector captured by the callback still
  // exists.
  processEvents();
}

TEST_F(Scaffold, DrawerOpensFromItsIconAndClosesOnATapOutside) {
  AppScaffoldArgs args;
  args.title = QStringLiteral("Home");
  auto* drawer = new QLabel("drawer");
  args.drawer = drawer;
  args.drawerIcon = icon();
  args.body = new QLabel("body");
  AppScaffold* frame = make(std::move(args));
  EXPECT_FALSE(frame->isDrawerOpen());
  // With no back button asked for, the leading button is the drawer's.
  QTest::mouseClick(frame->leadingButton(), Qt::LeftButton);
  EXPECT_TRUE(frame->isDrawerOpen());
  EXPECT_TRUE(drawer->isVisible());
  // The start edge, here the left one.
  EXPECT_EQ(drawer->mapTo(frame, QPoint(0, 0)).x(), 0);
  auto* scrim = frame->findChild<QWidget*>("appScaffoldDrawerScrim");
  ASSERT_NE(scrim, nullptr);
  // The point is 5 from the right edge, on the side away from the drawer, so the press lands on
  // the scrim.
  QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(frame->width() - 5, frame->height() / 2));
  EXPECT_FALSE(frame->isDrawerOpen());
  // Escape closes it too, from anything in it.
  QTest::mouseClick(frame->leadingButton(), Qt::LeftButton);
  ASSERT_TRUE(frame->isDrawerOpen());
  // The key goes to the label, which has no use for Escape, so it travels up through the parents
  // until one takes it.
  QTest::keyClick(drawer, Qt::Key_Escape);
  EXPECT_FALSE(frame->isDrawerOpen());
  // A closed drawer leaves Escape to whatever lies under the frame.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // sendEvent() delivers at once and passes an unused key on to the parents, so the flag read next
  // tells whether the frame or a widget above it took the key.
  QApplication::sendEvent(frame, &escape);
  EXPECT_FALSE(escape.isAccepted());
}

TEST_F(Scaffold, PaddingDefaultsTo15wAtTheSidesAndTheGradientFillsTheFrame) {
  for (QSize window : {QSize(360, 690), QSize(400, 760)}) {
    SCOPED_TRACE(window.width());
    setWindow(window.width(), window.height());
    AppScaffoldArgs args;
    args.body = new QLabel("body");
    AppScaffold* frame = make(std::move(args));
    // 15 units of a 360 wide design, rounded: a 360 window gives 15, and a 400 window gives 16.67,
    // so 17.
    const int side = static_cast<int>(15.0 * window.width() / 360 + 0.5);
    EXPECT_EQ(frame->bodyHolder()->layout()->contentsMargins(), QMargins(side, 0, side, 0));
    // Top left is the gradient's first colour, bottom right its last.
    const QImage image = frame->grab().toImage();
    // The samples lie one pixel in from the corners, where the colour may already have moved a
    // little from the end colour, hence the tolerance of 10.
    EXPECT_TRUE(near(image.pixelColor(1, 1), QColor::fromRgba(0xFF23225E), 10));
    EXPECT_TRUE(near(image.pixelColor(image.width() - 2, image.height() - 2),
                     QColor::fromRgba(0xFF530D95), 10));
    delete frame;
  }
  AppScaffoldArgs args;
  args.body = new QLabel("body");
  // Four different values, so that swapped sides would show.
  args.padding = QMargins(1, 2, 3, 4);
  EXPECT_EQ(make(std::move(args))->bodyHolder()->layout()->contentsMargins(), QMargins(1, 2, 3, 4));
}

TEST_F(Scaffold, NoEmergencyButtonWithoutAConfiguration) {
  AppScaffoldArgs args;
  args.body = new QLabel("body");
  AppScaffold* frame = make(std::move(args));
  // The button exists even when there is nothing to connect with; only its visibility changes.
  ASSERT_NE(frame->emergencyButton(), nullptr);
  EXPECT_FALSE(frame->emergencyButton()->isVisible());
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST_F(Scaffold, TheEmergencyButtonFloatsAtTheEndCornerAndFollowsTheDirection) {
  // Set before the frame is made, so that the button is already visible when the frame is first
  // shown.
  ctx().get<ApiSession>().forceConfig = QStringLiteral("W3t9XQ==");
  AppScaffoldArgs args;
  args.body = new QLabel("body");
  AppScaffold* frame = make(std::move(args));
  QWidget* button = frame->emergencyButton();
  ASSERT_TRUE(button->isVisible());
  // QRect::right() is the last column inside the rectangle, hence the extra 1. In a frame 360 wide
  // it is 343, which leaves columns 344 to 359 free, a gap of 16.
  EXPECT_EQ(button->geometry().right(), frame->width() - 1 - 16);
  EXPECT_EQ(button->geometry().bottom(), frame->height() - 1 - 16);
  // The root's rebuild for a right-to-left language reaches the frame.
  root->setLayoutDirection(Qt::RightToLeft);
  // The gap is the same 16 on the other side; a left edge needs no correction by 1. No events are
  // run in between, so the button must move during the direction change itself.
  EXPECT_EQ(button->geometry().left(), 16);
  root->setLayoutDirection(Qt::LeftToRight);
  EXPECT_EQ(button->geometry().right(), frame->width() - 1 - 16);
}

// A body whose last row runs the whole width ends 8 above the button; without the button, or
// without asking, it runs down to its padding.
TEST_F(Scaffold, ABodyAskingToBeClearEndsAboveTheEmergencyButton) {
  for (const bool configured : {true, false}) {
    for (const bool clear : {true, false}) {
      SCOPED_TRACE(std::to_string(configured) + std::to_string(clear));
      ctx().get<ApiSession>().forceConfig = configured ? QStringLiteral("W3t9XQ==") : QString();
      AppScaffoldArgs args;
      args.body = new QLabel("body");
      // A bottom padding of 4 differs from the gap of 8, so the two outcomes below cannot be
      // mistaken for each other.
      args.padding = QMargins(0, 0, 0, 4);
      args.clearOfEmergencyButton = clear;
      AppScaffold* frame = make(std::move(args));
      // Layouts settle through posted events, so the geometry is only final after these have run.
      test_support::drainEvents();
      // The body's geometry is relative to its holder; the shift brings it into the frame's
      // coordinates, where the button is measured.
      const QRect body = frame->body()->geometry().translated(frame->bodyHolder()->pos());
      // If the button's top were 600, the body would end at 591, leaving rows 592 to 599 free. In
      // the other three combinations only the padding of 4 stays below the body.
      if (configured && clear)
        EXPECT_EQ(body.bottom(), frame->emergencyButton()->geometry().top() - 1 - 8);
      else
        EXPECT_EQ(body.bottom(), frame->height() - 1 - 4);
      delete frame;
    }
  }
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// The open drawer and its scrim lie over the emergency button, which is drawn faint: a press
// there closes the drawer. Once it is closed the button is on top and bright again.
TEST_F(Scaffold, TheOpenDrawerLiesOverTheEmergencyButton) {
  // Both directions, because the button changes corners with the direction and the drawer opens
  // from the start edge.
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
    root->setLayoutDirection(direction);
    ctx().get<ApiSession>().forceConfig = QStringLiteral("W3t9XQ==");
    AppScaffoldArgs args;
    args.title = QStringLiteral("Home");
    args.drawer = new QLabel("drawer");
    args.drawerIcon = icon();
    args.body = new QLabel("body");
    AppScaffold* frame = make(std::move(args));
    auto* button = frame->emergencyButton();
    ASSERT_TRUE(button->isVisible());
    const QPoint centre = button->geometry().center();
    // Draws the frame anew on each call and takes the HSV value, the largest of red, green and
    // blue, at the button's centre.
    const auto brightness = [&] { return frame->grab().toImage().pixelColor(centre).value(); };
    // Taken before the drawer opens, so the later readings are compared with this frame's own
    // button and not with a fixed colour.
    const int bright = brightness();
    // childAt() returns the topmost visible child at a point, so it tells which of button and
    // scrim would get a press there.
    EXPECT_EQ(frame->childAt(centre), button);

    frame->openDrawer();
    auto* scrim = frame->findChild<QWidget*>("appScaffoldDrawerScrim");
    EXPECT_EQ(frame->childAt(centre), scrim);
    frame->rebuild();  // a connection change while it is open keeps the order
    EXPECT_TRUE(button->muted());
    EXPECT_EQ(frame->childAt(centre), scrim);
    EXPECT_LT(brightness(), bright - 40);
    ASSERT_NE(scrim, nullptr);
    // The centre is in frame coordinates, while mouseClick() expects those of the widget it is
    // given.
    QTest::mouseClick(scrim, Qt::LeftButton, {}, scrim->mapFrom(frame, centre));
    EXPECT_FALSE(frame->isDrawerOpen());
    EXPECT_FALSE(button->muted());
    EXPECT_EQ(frame->childAt(centre), button);
    EXPECT_NEAR(brightness(), bright, 3);
    delete frame;
  }
  root->setLayoutDirection(Qt::LeftToRight);
}

// A scrolled body asking for it ends with the emergency button's room: scrolled to its end,
// its last row stands above the button.
TEST_F(Scaffold, AScrolledBodysLastRowScrollsClearOfTheEmergencyButton) {
  for (const bool configured : {true, false}) {
    SCOPED_TRACE(configured);
    ctx().get<ApiSession>().forceConfig = configured ? QStringLiteral("W3t9XQ==") : QString();
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    // Removes the style's default margins, so that any bottom margin found later was added by the
    // frame.
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* last = nullptr;
    // Twelve rows of 70 take 840 before spacing, more than the height of either window size used
    // above, so there is something to scroll.
    for (int i = 0; i < 12; ++i) {
      last = new QLabel(QStringLiteral("row %1").arg(i));
      last->setFixedHeight(70);
      column->addWidget(last);
    }
    auto* scroll = new QScrollArea;
    // The area then sizes the list from its layout, so extra room at the column's end makes the
    // scroll range longer.
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    AppScaffoldArgs args;
    args.body = scroll;
    args.scrollsClearOfEmergencyButton = true;
    AppScaffold* frame = make(std::move(args));
    test_support::drainEvents();
    // The maximum is only right once the layout has settled, which is why the events are drained
    // first.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    test_support::drainEvents();
    // Taken after scrolling and mapped to the frame, so that it can be compared with the button's
    // geometry.
    const QRect row(last->mapTo(frame, QPoint(0, 0)), last->size());
    if (configured) {
      EXPECT_LT(row.bottom(), frame->emergencyButton()->geometry().top());
    } else {
      EXPECT_EQ(column->contentsMargins().bottom(), 0);
    }
    delete frame;
  }
}

}  // namespace
}  // namespace app
