/*
 * Pins down the arithmetic that turns speed samples into chart points, a moving scale and the line
 * and area paths. sparkPoints places the samples for a scroll progress t between 0 and 1, while
 * the scale moves from an old maximum to a new one over the same t. sparkMaxOf supplies such a
 * maximum from a window of samples, and sparkScale gives the value in between. The two path
 * functions then work from the finished points. The tests need no widget, since everything is
 * passed in as plain numbers.
 */
#include "app/view/screens/home/spark_geometry.h"

#include <gtest/gtest.h>

namespace app {
namespace {

constexpr double W = 360, H = 40;

TEST(SparkGeometryTest, ZerosLieOnTheBottomEdge) {
  const std::vector<double> zeros(40, 0.0);
  for (double t : {0.0, 0.5, 1.0}) {
    const auto points = sparkPoints(zeros, W, H, t, 1, 1);
    ASSERT_EQ(points.size(), 40u);
    for (const auto& p : points) {
      EXPECT_DOUBLE_EQ(p.y(), H);
    }
  }
}

// With 40 samples the step is 360 / 36 = 10, so point i lies at (i - 1 - t) * 10. At t = 0 point 0
// waits at -10, point 37 meets the right edge and point 38 lies beyond it; at t = 0.5 point 1 has
// moved to -5.
TEST(SparkGeometryTest, StepAndScrollPositions) {
  const std::vector<double> zeros(40, 0.0);
  const double step = W / 36;
  auto points = sparkPoints(zeros, W, H, 0, 1, 1);
  EXPECT_DOUBLE_EQ(points[0].x(), -step);
  EXPECT_DOUBLE_EQ(points[1].x(), 0);
  EXPECT_NEAR(points[37].x(), W, 1e-9);
  EXPECT_GT(points[38].x(), W);
  points = sparkPoints(zeros, W, H, 0.5, 1, 1);
  EXPECT_DOUBLE_EQ(points[1].x(), -0.5 * step);
}

TEST(SparkGeometryTest, FewerThanFiveSamplesDrawNothing) {
  for (std::size_t n : {0u, 1u, 4u})
    EXPECT_TRUE(sparkPoints(std::vector<double>(n, 5.0), W, H, 0, 1, 1).empty()) << n;
  EXPECT_EQ(sparkPoints(std::vector<double>(5, 5.0), W, H, 0, 1, 1).size(), 5u);
  // An empty point list gives an empty path, so too few samples need no special case when drawing.
  EXPECT_TRUE(sparkLinePath({}).isEmpty());
}

TEST(SparkGeometryTest, BurstPeakOnTheTopLineAndNeverAbove) {
  std::vector<double> samples(40, 0.0);
  samples[39] = 10485760;
  // 0.28 * 40 = 11.2, measured downwards from the top, so a larger y is a lower point.
  const double top = 0.28 * H;
  // While the scale moves from 1 to the burst, the burst stays clamped to the top line.
  for (double t : {0.0, 0.25, 0.5, 1.0}) {
    const auto points = sparkPoints(samples, W, H, t, 1, 10485760);
    EXPECT_DOUBLE_EQ(points[39].y(), top) << t;
    for (const auto& p : points) {
      EXPECT_GE(p.y(), top);
    }
  }
  // Larger than any scale of the moment: still on the line, never above.
  samples[20] = 5e9;
  for (const auto& p : sparkPoints(samples, W, H, 0.3, 1, 10485760)) {
    EXPECT_GE(p.y(), top);
  }
  // At t = 0.3 the scale is about 3.1 million, far below 5e9, so the ratio is cut to 1.
  EXPECT_DOUBLE_EQ(sparkPoints(samples, W, H, 0.3, 1, 10485760)[20].y(), top);
  // Half the scale lies halfway between the bottom and the top line.
  samples.assign(40, 0.0);
  samples[10] = 50;
  samples[11] = 100;
  const auto points = sparkPoints(samples, W, H, 1, 1, 100);
  // 50 of 100 rises half of the 28.8 between the lines: 40 - 14.4 = 25.6.
  EXPECT_DOUBLE_EQ(points[10].y(), H - 0.5 * (H - top));
  EXPECT_DOUBLE_EQ(points[11].y(), top);
}

TEST(SparkGeometryTest, ScaleInterpolatesAndReturnsToOne) {
  EXPECT_DOUBLE_EQ(sparkScale(1, 10485760, 0), 1);
  EXPECT_DOUBLE_EQ(sparkScale(1, 10485760, 0.5), 1 + (10485760 - 1) * 0.5);
  EXPECT_DOUBLE_EQ(sparkScale(1, 10485760, 1), 10485760);
  // The burst leaves the window: back to 1 over one second.
  EXPECT_DOUBLE_EQ(sparkScale(10485760, 1, 0.5), 10485760 + (1 - 10485760) * 0.5);
  EXPECT_DOUBLE_EQ(sparkScale(10485760, 1, 1), 1);
  // The scale has a floor of 1: plain interpolation would give 0 here and -2 in the next case.
  // This keeps an all-zero window from dividing by zero.
  EXPECT_DOUBLE_EQ(sparkScale(0, 0, 0.5), 1);
  EXPECT_DOUBLE_EQ(sparkScale(-3, -1, 0.5), 1);

  std::vector<double> window(40, 0.0);
  EXPECT_DOUBLE_EQ(sparkMaxOf(window), 1);
  window[3] = 10485760;
  EXPECT_DOUBLE_EQ(sparkMaxOf(window), 10485760);
  window[3] = 0;
  EXPECT_DOUBLE_EQ(sparkMaxOf(window), 1);
}

TEST(SparkGeometryTest, AreaClosesAlongTheBottom) {
  std::vector<double> samples(6, 0.0);
  samples[2] = 1;
  const auto points = sparkPoints(samples, 100, 10, 0, 1, 1);
  const QPainterPath area = sparkAreaPath(points, 10);
  const QRectF box = area.boundingRect();
  EXPECT_DOUBLE_EQ(box.bottom(), 10);
  EXPECT_DOUBLE_EQ(box.left(), points.front().x());
  EXPECT_DOUBLE_EQ(box.right(), points.back().x());
  const QPainterPath line = sparkLinePath(points);
  // The outline must run through the first and last points exactly, whatever elements lie between
  // them.
  EXPECT_EQ(line.elementAt(0), points.front());
  EXPECT_EQ(QPointF(line.elementAt(line.elementCount() - 1)), points.back());
}

}  // namespace
}  // namespace app
