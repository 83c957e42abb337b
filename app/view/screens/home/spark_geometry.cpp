/*
 * Turns speed samples into chart geometry: a maximum gives the scale, the scale places the points,
 * and the points become a line or a closed area. Each function depends on its arguments alone, so
 * the caller keeps the samples, both maxima and the animation value.
 */
#include "app/view/screens/home/spark_geometry.h"

#include <algorithm>
#include <cmath>

namespace app {

double sparkMaxOf(const std::vector<double>& samples) {
  double largest = 0;
  for (double s : samples)
    if (s > largest) largest = s;
  return largest > 0 ? largest : 1;
}

double sparkScale(double previousMax, double currentMax, double t) {
  const double m = previousMax + (currentMax - previousMax) * t;
  return m > 0 ? m : 1;  // also for NaN
}

std::vector<QPointF> sparkPoints(const std::vector<double>& samples, double width, double height,
                                 double t, double previousMax, double currentMax) {
  const std::size_t n = samples.size();
  if (n < 5) return {};
  const double m = sparkScale(previousMax, currentMax, t);
  // The points overhang both sides so that scrolling uncovers no gap: 24 samples on a width of 200
  // give a step of 10, running from -10 to 220 at t = 0 and from -20 to 210 at t = 1.
  const double step = width / static_cast<double>(n - 4);
  const double top = 0.28 * height;
  const double usable = height - top;
  std::vector<QPointF> points;
  points.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    double c = samples[i] / m;
    // NaN would pass through clamp unchanged, so it becomes 0 first.
    if (!std::isfinite(c)) c = c > 0 ? 1 : 0;
    c = std::clamp(c, 0.0, 1.0);
    points.emplace_back((static_cast<double>(i) - 1 - t) * step, height - c * usable);
  }
  return points;
}

QPainterPath sparkLinePath(const std::vector<QPointF>& points) {
  QPainterPath path;
  if (points.empty()) return path;
  path.moveTo(points[0]);
  // Each sample is a control point and the curve ends on midpoints, so the closing lineTo is
  // needed to reach the last sample.
  for (std::size_t i = 0; i + 1 < points.size(); ++i)
    path.quadTo(points[i], (points[i] + points[i + 1]) / 2);
  path.lineTo(points.back());
  return path;
}

QPainterPath sparkAreaPath(const std::vector<QPointF>& points, double height) {
  QPainterPath path = sparkLinePath(points);
  if (points.empty()) return path;
  path.lineTo(points.back().x(), height);
  path.lineTo(points.front().x(), height);
  path.closeSubpath();
  return path;
}

}  // namespace app
