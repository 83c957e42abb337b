/*
 * Checks how the credit bar turns a used percentage into a fill width and a pair of colours, and
 * how the widget paints that fill. The colour follows the remaining share, 100 minus the used one,
 * while an unlimited plan gives a full green bar. Values that are not finite must still give a
 * finite width, since they reach the painting code.
 */
#include "app/view/screens/home/credit_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace app {
namespace {

const std::pair<Argb, Argb> kGreen{0xFF3CA55C, 0xFF70AC33};
const std::pair<Argb, Argb> kOrange{0xFFF8733A, 0xFFFFC500};
const std::pair<Argb, Argb> kRed{0xFFF42A26, 0xFFF37F7E};

TEST(CreditBarTest, ColourOfTheRemainingShare) {
  const std::pair<double, std::pair<Argb, Argb>> cases[] = {
      {100, kGreen}, {70, kGreen}, {69.9, kOrange}, {20, kOrange},         {19.9, kRed},
      {0.1, kRed},   {0, kGreen},  {-5, kGreen},    {std::nan(""), kGreen}};
  for (const auto& [p, pair] : cases) {
    EXPECT_EQ(getCreditColor(p), pair) << p;
  }
}

TEST(CreditBarTest, FillTable) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The width is the remaining share of 200: 31 used leaves 69 percent, so 138 and orange. The
  // sign is dropped, so -33.5 leaves 66.5 percent, or 133. Beyond 100 the width stops at 0, and an
  // unset unlimited flag counts as limited.
  const struct {
    const char* name;
    double progress;
    std::optional<bool> unlimited;
    double width;  // of a 200-wide bar
    std::pair<Argb, Argb> colors;
  } cases[] = {
      {"Used25", 25, false, 150, kGreen},
      {"Used31", 31, false, 138, kOrange},
      {"Used80", 80, false, 40, kOrange},
      {"Used81", 81, std::nullopt, 38, kRed},
      {"Used100", 100, false, 0, kGreen},
      {"Used120", 120, false, 0, kGreen},
      {"NegativeUsesAbsolute", -33.5, false, 133, kOrange},
      {"Unlimited", 100, true, 200, kGreen},
      {"UnlimitedIgnoresProgress", 55, true, 200, kGreen},
      {"NaNPaintsAsNothingUsed", nan, false, 200, kGreen},
      {"InfinityPaintsAsNothingUsed", inf, false, 200, kGreen},
      {"MinusInfinityPaintsAsNothingUsed", -inf, false, 200, kGreen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fill = creditBarFill(200, c.progress, c.unlimited);
    EXPECT_TRUE(std::isfinite(fill.width));
    EXPECT_NEAR(fill.width, c.width, 1e-9);
    EXPECT_EQ(fill.colors, c.colors);
  }
}

TEST(CreditBarTest, ThirtyDayPlanTenDaysIn) {
  // Ten of thirty days are 33.3 percent used, which leaves 66.7 percent: 200 of 300, and orange
  // because it is below 70.
  const auto fill = creditBarFill(300, 10.0 / 30 * 100, false);
  EXPECT_NEAR(fill.width, 200, 1e-9);
  EXPECT_EQ(fill.colors, kOrange);
}

TEST(CreditBarTest, WidgetPaintsTheFillAtItsStartSide) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    DisabledSlider slider;
    slider.setLayoutDirection(direction);
    slider.resize(200, 7);
    // 25 used fills 150 of the 200 pixels: 0 to 150 from the left, or 50 to 200 from the right.
    // The probes at 20 and 180 therefore lie one in the fill and one on the grey track, and they
    // swap with the direction.
    slider.setValue(25, false);
    QImage image = slider.grab().toImage();
    const int start = direction == Qt::LeftToRight ? 20 : 180;
    const int end = direction == Qt::LeftToRight ? 180 : 20;
    EXPECT_NE(image.pixelColor(start, 3).rgb(), QColor(0xD9, 0xD9, 0xD9).rgb()) << direction;
    EXPECT_EQ(image.pixelColor(end, 3).rgb(), QColor(0xD9, 0xD9, 0xD9).rgb()) << direction;
    slider.setValue(nan, false);
    EXPECT_DOUBLE_EQ(slider.fill().width, 200);
    image = slider.grab().toImage();
    // With NaN the fill is full, so even the far end must no longer show the track's grey.
    EXPECT_NE(image.pixelColor(end, 3).rgb(), QColor(0xD9, 0xD9, 0xD9).rgb()) << direction;
  }
}

}  // namespace
}  // namespace app
