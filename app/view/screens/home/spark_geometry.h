#pragma once

#include <QPainterPath>
#include <QPointF>
#include <vector>

namespace app {

// The largest sample, starting from 0; 1 when that is not above 0.
double sparkMaxOf(const std::vector<double>& samples);
// The scale at animation value t: linear from the previous to the current maximum; 1 when not
// above 0.
double sparkScale(double previousMax, double currentMax, double t);

// The chart's points on a W x H rectangle: the top 28 % is a margin no sample reaches, a zero
// lies on the bottom edge, and the curve has scrolled t of one step to the left. Fewer than 5
// samples give no points.
std::vector<QPointF> sparkPoints(const std::vector<double>& samples, double width, double height,
                                 double t, double previousMax, double currentMax);

// The smoothed line through the points (quadratic segments through the midpoints).
QPainterPath sparkLinePath(const std::vector<QPointF>& points);
// The line closed along the bottom edge.
QPainterPath sparkAreaPath(const std::vector<QPointF>& points, double height);

}  // namespace app
