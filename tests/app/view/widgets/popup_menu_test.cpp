#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/view/widgets/custom_popup_menu.h"
#include "tests/app/view/widgets/widgets_special_fixture.h"

namespace app {
namespace {

using namespace std::chrono_literals;

TEST(PopupMenuLayout, PlacesTheMenuAboveTheChild) {
  struct Case {
    const char* name;
    double childX;  // the child's left edge in layout coordinates, 40 wide, top at 500
    double contentWidth;
    bool rtl;
    MenuPosition position;
    double contentX, arrowX;
  };
  // A layout 340 wide (a 360 window less two margins of 10), scale 1.
  const std::vector<Case> cases = {
      {"centred, left to right: arrow near the right edge", 150, 200, false,
       MenuPosition::topCenter, 70, 360 - 68},
      {"centred, right to left: arrow near the left edge", 150, 200, true, MenuPosition::topCenter,
       70, 34},
      {"near the left edge", 0, 200, false, MenuPosition::topLeft, 0, 20 - 10},
      {"near the left edge, right to left", 0, 200, true, MenuPosition::topLeft, 0, 20 - 10},
      {"near the right edge", 290, 200, false, MenuPosition::topRight, 140, 310 - 10},
      {"exactly at the left edge", 80, 200, false, MenuPosition::topCenter, 0, 292},
      {"as wide as the layout", 150, 340, false, MenuPosition::topCenter, 0, 292},
  };
  for (const auto& c : cases) {
    MenuLayoutInput in;
    in.size = QSizeF(340, 690);
    in.anchorSize = QSizeF(40, 30);
    in.anchorOffset = QPointF(c.childX, 500);
    in.contentSize = QSizeF(c.contentWidth, 120);
    in.arrowSize = QSizeF(20, 20);
    in.rightToLeft = c.rtl;
    in.windowWidth = 360;
    in.scaleWidth = 1;
    const MenuLayoutResult out = layoutPopupMenu(in);
    EXPECT_EQ(out.position, c.position) << c.name;
    EXPECT_DOUBLE_EQ(out.content.x(), c.contentX) << c.name;
    EXPECT_DOUBLE_EQ(out.content.y(), 500 - 20 - 120) << c.name;
    EXPECT_EQ(out.content.size(), in.contentSize) << c.name;
    EXPECT_DOUBLE_EQ(out.downArrow.x(), c.arrowX) << c.name;
    EXPECT_DOUBLE_EQ(out.downArrow.y(), 500 - 20 - 0.1) << c.name;  // overlaps the menu by 0.1
    EXPECT_LT(out.arrow.x(), -in.arrowSize.width());                // out of sight
  }
}

TEST(PopupMenuLayout, TheArrowScalesWithTheWidthUnits) {
  MenuLayoutInput in;
  in.size = QSizeF(420, 760);
  in.anchorSize = QSizeF(40, 30);
  in.anchorOffset = QPointF(190, 500);
  in.contentSize = QSizeF(200, 100);
  in.arrowSize = QSizeF(20, 20);
  in.windowWidth = 400;
  in.scaleWidth = 400.0 / 360.0;
  EXPECT_DOUBLE_EQ(layoutPopupMenu(in).downArrow.x(), 400 - 68 * in.scaleWidth);
  in.rightToLeft = true;
  EXPECT_DOUBLE_EQ(layoutPopupMenu(in).downArrow.x(), 34 * in.scaleWidth);
}

TEST(PopupMenuLayout, TheArrowIsATriangleFromTheBottomCornersToTheCentre) {
  const QPainterPath path = arrowClipPath(QSizeF(20, 20));
  EXPECT_EQ(path.boundingRect(), QRectF(0, 10, 20, 10));
  EXPECT_TRUE(path.contains(QPointF(10, 15)));
  EXPECT_FALSE(path.contains(QPointF(2, 11)));
  EXPECT_FALSE(path.contains(QPointF(10, 5)));
}

// A window 360 x 690 with a button at its top, and the popup's child (a 40 x 30 label) near the
// bottom; the menu holds one button, 200 x 80.
class PopupMenuTest : public test::WidgetsSpecialTest {
 protected:
  void SetUp() override {
    WidgetsSpecialTest::SetUp();
    window.resize(360, 690);
    under = new QPushButton(QStringLiteral("under"), &window);
    under->setGeometry(10, 10, 100, 40);
    child = new QLabel(QStringLiteral("plan"));
    child->setFixedSize(40, 30);
    popup = new CustomPopupMenu(
        ctx(), 0x99000000, child, [this] { return buildMenu(); }, 10, &window);
    popup->setGeometry(160, 600, 40, 30);
  }

  QWidget* buildMenu() {
    auto* menu = new QWidget;
    menu->setFixedSize(menuSize);
    inMenu = new QPushButton(QStringLiteral("in menu"), menu);
    inMenu->setGeometry(10, 10, 100, 40);
    return menu;
  }

  void show() {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void tapChild() { QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(20, 15)); }

  QWidget window;
  QPushButton* under = nullptr;
  QLabel* child = nullptr;
  CustomPopupMenu* popup = nullptr;
  QPushButton* inMenu = nullptr;
  QSize menuSize{200, 80};
};

TEST_F(PopupMenuTest, ATapOnTheChildOpensTheMenuAboveIt) {
  show();
  EXPECT_FALSE(popup->isMenuShowing());
  tapChild();
  ASSERT_TRUE(popup->isMenuShowing());
  EXPECT_TRUE(popup->controller().menuIsShowing);
  // Centred on the child (centre x 180 in the window), its bottom on the arrow's top.
  EXPECT_EQ(popup->menuContent()->geometry(), QRect(80, 600 - 20 - 80, 200, 80));
  EXPECT_EQ(popup->menuContent()->parentWidget(), &window);
  // Left to right: the arrow stands at the window width less 68, plus the margin.
  EXPECT_EQ(popup->downArrow()->x(), 10 + 360 - 68);
  EXPECT_EQ(popup->downArrow()->y(), 579);  // 580 less the 0.1 overlap, rounded down
  EXPECT_EQ(popup->menuRect(), QRectF(70, 500, 200, 80));
}

TEST_F(PopupMenuTest, RightToLeftPutsTheArrowNearTheLeftEdge) {
  setLanguage("fa");
  show();
  tapChild();
  ASSERT_TRUE(popup->isMenuShowing());
  EXPECT_EQ(popup->lastLayout().position, MenuPosition::topCenter);
  EXPECT_EQ(popup->downArrow()->x(), 10 + 34);
}

TEST_F(PopupMenuTest, TheMenuIsNeverWiderThanTheWindowLessBothMargins) {
  menuSize = QSize(1000, 80);
  show();
  tapChild();
  ASSERT_TRUE(popup->isMenuShowing());
  EXPECT_EQ(popup->menuContent()->geometry().left(), 10);
  EXPECT_EQ(popup->menuContent()->width(), 340);
}

TEST_F(PopupMenuTest, APressOutsideClosesTheMenuAndReachesTheViewUnderIt) {
  show();
  tapChild();
  ASSERT_TRUE(popup->isMenuShowing());
  QSignalSpy clicked(under, &QPushButton::clicked);
  QTest::mouseClick(under, Qt::LeftButton);
  EXPECT_FALSE(popup->isMenuShowing());
  EXPECT_FALSE(popup->controller().menuIsShowing);
  EXPECT_EQ(clicked.count(), 1);
}

TEST_F(PopupMenuTest, APressOnTheMenuLeavesItOpenAndReachesTheContent) {
  show();
  tapChild();
  ASSERT_TRUE(popup->isMenuShowing());
  QSignalSpy clicked(inMenu, &QPushButton::clicked);
  QTest::mouseClick(inMenu, Qt::LeftButton);
  EXPECT_TRUE(popup->isMenuShowing());
  EXPECT_EQ(clicked.count(), 1);
  // A press on the bare surface of the menu near its right edge (not on the button) also
  // keeps it.
  QTest::mouseClick(popup->menuContent(), Qt::LeftButton, {}, QPoint(196, 70));
  EXPECT_TRUE(popup->isMenuShowing());
  // A press just left of the menu closes it.
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(76, 540));
  EXPECT_FALSE(popup->isMenuShowing());
}

TEST_F(PopupMenuTest, TheTapThatClosesTheMenuOnTheChildDoesNotReopenItFor300Ms) {
  show();
  tapChild();
  ASSERT_TRUE(popup->isMenuShowing());
  tapChild();  // its press closes the menu; its tap must not open it again
  EXPECT_FALSE(popup->isMenuShowing());
  time->advance(299ms);
  tapChild();
  EXPECT_FALSE(popup->isMenuShowing());
  time->advance(1ms);
  tapChild();
  EXPECT_TRUE(popup->isMenuShowing());
}

TEST_F(PopupMenuTest, TheControllerOpensAndClosesAndLeavingTheRouteClosesTheMenu) {
  show();
  popup->controller().showMenu();
  EXPECT_TRUE(popup->isMenuShowing());
  popup->controller().showMenu();  // announcing again keeps one menu
  EXPECT_EQ(window.findChildren<QWidget*>(QStringLiteral("popupMenuContent")).size(), 1);
  popup->controller().hideMenu();
  EXPECT_FALSE(popup->isMenuShowing());
  popup->controller().showMenu();
  popup->hide();
  EXPECT_FALSE(popup->isMenuShowing());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.findChildren<QWidget*>(QStringLiteral("popupMenuContent")).isEmpty());
}

}  // namespace
}  // namespace app
