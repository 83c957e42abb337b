/*
 * Checks the look and the tap of the two fast-connect buttons by rendering their plates and
 * sending mouse events to them. The bolt button reports taps through the callback given to it,
 * while the connecting button acts on the shared fast-connect controller and on the recorded route
 * stack. Colours are read from a grabbed picture, so they cover the actual painting, and the glow
 * is read from the plate's graphics effect.
 */
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QTest>

#include "app/view/routes/route_names.h"
#include "app/view/screens/fast_connect/bolt_button.h"
#include "app/view/screens/fast_connect/connecting_button.h"
#include "app/view/screens/fast_connect/fast_connect_plate.h"
#include "tests/app/view/widgets_special/widgets_special_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

class FastConnectButtonsTest : public test::WidgetsSpecialTest {
 protected:
  // The plate's colour, read from its picture beside the middle of its left edge.
  static QRgb plateColour(FastConnectPlate& plate) {
    return plate.grab().toImage().pixel(8, plate.height() / 2);
  }
};

// The disabled look changes only colour and glow. A tap still reaches the callback, so the caller
// has to decide what it means.
TEST_F(FastConnectButtonsTest, TheBoltButtonLooksEnabledOrNotAndAlwaysCallsItsTap) {
  struct Case {
    bool enabled;
    QRgb colour;
    bool glows;
  };
  for (const Case c : {Case{true, 0xFFFFC736, true}, Case{false, 0xFF8E6B21, false}}) {
    int taps = 0;
    BoltButton button(
        ctx(), [&] { ++taps; }, c.enabled);
    button.resize(360, button.height());
    button.show();
    // The button is 5 pixels taller than its plate, and clicks are sent to the plate.
    EXPECT_EQ(button.height(), 60);
    EXPECT_EQ(button.plate().height(), 55);
    EXPECT_EQ(plateColour(button.plate()), c.colour) << c.enabled;
    // The cast yields null both for no effect and for an effect of another type, so a glow has to
    // be a drop shadow.
    auto* glow = qobject_cast<QGraphicsDropShadowEffect*>(button.plate().graphicsEffect());
    EXPECT_EQ(glow != nullptr, c.glows) << c.enabled;
    if (glow) {
      EXPECT_EQ(glow->color(), QColor::fromRgba(0xE6FFC736));
      EXPECT_EQ(glow->offset(), QPointF(1, 1));
      EXPECT_EQ(glow->blurRadius(), 20);
    }
    EXPECT_EQ(button.findChild<QLabel*>("boltButtonLabel")->text(), "Connect");
    QTest::mouseClick(&button.plate(), Qt::LeftButton);
    EXPECT_EQ(taps, 1) << c.enabled;
  }
}

TEST_F(FastConnectButtonsTest, TheBoltButtonSwitchesItsLookInPlace) {
  BoltButton button(
      ctx(), [] {}, true);
  button.resize(360, button.height());
  // The button is never shown here; grab() renders a hidden widget too.
  button.setLooksEnabled(false);
  // The effect is removed altogether, not merely made invisible, and switching back has to install
  // one again.
  EXPECT_EQ(button.plate().graphicsEffect(), nullptr);
  EXPECT_EQ(plateColour(button.plate()), 0xFF8E6B21u);
  button.setLooksEnabled(true);
  EXPECT_NE(button.plate().graphicsEffect(), nullptr);
  EXPECT_EQ(plateColour(button.plate()), 0xFFFFC736u);
}

TEST_F(FastConnectButtonsTest, TheConnectingButtonStopsTheMeasurementAndLeavesOnlyHome) {
  // Home sits second in the stack, so the tap must remove the two routes above it and also the "/"
  // below it.
  ui.routes = {"/", routes::kHome, "/FAST_CONNECT_ROUTE", "/FAST_CONNECT2_ROUTE"};
  ConnectingButton button(ctx());
  button.resize(360, button.height());
  button.show();
  EXPECT_EQ(plateColour(button.plate()), 0xFF616161u);
  EXPECT_EQ(button.plate().graphicsEffect(), nullptr);
  EXPECT_EQ(button.findChild<QLabel*>("connectingButtonLabel")->text(),
            ctx().get<Translations>().qtr("connectingFastConnect"));
  // The flag is false beforehand, which ties the change checked below to the click.
  EXPECT_FALSE(ctx().get<FastConnectController>().cancelPinging());
  QTest::mouseClick(&button.plate(), Qt::LeftButton);
  EXPECT_TRUE(ctx().get<FastConnectController>().cancelPinging());
  EXPECT_EQ(ui.routes, (std::vector<std::string>{routes::kHome}));
}

TEST_F(FastConnectButtonsTest, APressThatLeavesThePlateIsNoTap) {
  int taps = 0;
  BoltButton button(ctx(), [&] { ++taps; });
  button.resize(360, button.height());
  button.show();
  QTest::mousePress(&button.plate(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(button.plate().isPressed());
  // The plate is 55 high, so y = 200 lies outside it while the press at (20, 20) was inside. The
  // release must end the press without calling the tap.
  QTest::mouseRelease(&button.plate(), Qt::LeftButton, {}, QPoint(20, 200));
  EXPECT_EQ(taps, 0);
}

}  // namespace
}  // namespace app
