/*
 * Draws named line glyphs on any painter, from strokes laid down in code. The box is cut to a
 * centred square, and coordinates below are fractions of that square, so one set of numbers serves
 * all sizes. A chain of name tests picks the strokes; the painter's state is saved before it and
 * restored after it, and the result tells the caller whether a name matched.
 */
#include "app/view/widgets/glyph_lines.h"

#include <QPainterPath>
#include <algorithm>

namespace app::kit {
namespace {

// Takes a brush rather than a colour so that a gradient can run along the stroke. The round cap
// also turns drawPoint into a round dot as wide as the line.
QPen strokePen(const QBrush& brush, double width) {
  QPen pen(brush, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

}  // namespace

bool paintLineGlyph(QPainter& p, const QString& name, const QRectF& box, const QBrush& brush) {
  const double s = std::min(box.width(), box.height());
  const QRectF b(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
  // A tenth of the side, but at least 1.2: a side of 24 gives 2.4, a side of 10 gives 1.2 instead
  // of 1.
  const double line = std::max(1.2, s * 0.1);
  auto at = [&](double x, double y) { return QPointF(b.left() + x * s, b.top() + y * s); };
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  p.setPen(strokePen(brush, line));
  bool known = true;
  if (name == QLatin1String("ic_power")) {
    const QRectF ring(at(0.14, 0.18), at(0.86, 0.9));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Going 300°
    // clockwise from 60° ends at 120°, which leaves the top 60° open for the stem.
    p.drawArc(ring, 60 * 16, -300 * 16);
    p.drawLine(at(0.5, 0.08), at(0.5, 0.5));
  } else if (name == QLatin1String("shield") || name == QLatin1String("ic_shield")) {
    QPainterPath path(at(0.5, 0.04));
    path.lineTo(at(0.88, 0.18));
    path.cubicTo(at(0.88, 0.6), at(0.7, 0.84), at(0.5, 0.96));
    path.cubicTo(at(0.3, 0.84), at(0.12, 0.6), at(0.12, 0.18));
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawPath(path);
    p.setPen(strokePen(QColor(0xFF4CAF50), line * 0.9));
    QPainterPath tick(at(0.33, 0.5));
    tick.lineTo(at(0.46, 0.63));
    tick.lineTo(at(0.69, 0.38));
    // Without this the open tick would be filled with the shield's brush.
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  } else if (name == QLatin1String("warning")) {
    QPainterPath path(at(0.5, 0.06));
    path.lineTo(at(0.96, 0.9));
    path.lineTo(at(0.04, 0.9));
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawPath(path);
    p.setPen(strokePen(QColor(0xFF242424), line));
    p.drawLine(at(0.5, 0.36), at(0.5, 0.62));
    p.drawPoint(at(0.5, 0.76));
  } else if (name == QLatin1String("ping_refresh")) {
    const QRectF ring(at(0.16, 0.16), at(0.84, 0.84));
    p.drawArc(ring, 45 * 16, 290 * 16);
    QPainterPath head(at(0.9, 0.12));
    head.lineTo(at(0.86, 0.42));
    head.lineTo(at(0.56, 0.34));
    p.drawPath(head);
  } else if (name == QLatin1String("speed")) {
    // The ring reaches below the square, to 1.04, but only its upper half is drawn; its centre
    // lies at 0.62, the height of the base line.
    const QRectF ring(at(0.08, 0.2), at(0.92, 1.04));
    p.drawArc(ring, 0, 180 * 16);
    p.drawLine(at(0.5, 0.62), at(0.72, 0.38));
    p.drawLine(at(0.08, 0.62), at(0.92, 0.62));
  } else if (name == QLatin1String("location_pin")) {
    QPainterPath path(at(0.5, 0.96));
    path.cubicTo(at(0.2, 0.6), at(0.14, 0.46), at(0.14, 0.38));
    // Starts at (0.14, 0.38), where the curve before it ends, and runs clockwise over the top to
    // (0.86, 0.38).
    path.arcTo(QRectF(at(0.14, 0.02), at(0.86, 0.74)), 180, -180);
    path.cubicTo(at(0.86, 0.46), at(0.8, 0.6), at(0.5, 0.96));
    path.addEllipse(QRectF(at(0.38, 0.26), at(0.62, 0.5)));
    path.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawPath(path);
  } else if (name == QLatin1String("alt_route")) {
    QPainterPath path(at(0.5, 0.96));
    path.lineTo(at(0.5, 0.56));
    path.cubicTo(at(0.5, 0.4), at(0.3, 0.34), at(0.2, 0.14));
    path.moveTo(at(0.5, 0.56));
    path.cubicTo(at(0.5, 0.4), at(0.7, 0.34), at(0.8, 0.14));
    path.moveTo(at(0.08, 0.18));
    path.lineTo(at(0.2, 0.06));
    path.lineTo(at(0.32, 0.14));
    path.moveTo(at(0.68, 0.14));
    path.lineTo(at(0.8, 0.06));
    path.lineTo(at(0.92, 0.18));
    p.drawPath(path);
  } else if (name == QLatin1String("tethering")) {
    p.setBrush(brush);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(at(0.4, 0.44), at(0.6, 0.64)));
    p.setBrush(Qt::NoBrush);
    p.setPen(strokePen(brush, line));
    // Both arcs share the dot's centre (0.5, 0.54) and leave 120° open at the bottom, from 210°
    // round to 330°.
    p.drawArc(QRectF(at(0.24, 0.28), at(0.76, 0.8)), 210 * 16, -240 * 16);
    p.drawArc(QRectF(at(0.06, 0.1), at(0.94, 0.98)), 210 * 16, -240 * 16);
  } else if (name == QLatin1String("arrow_up") || name == QLatin1String("arrow_down")) {
    const bool up = name == QLatin1String("arrow_up");
    // The down arrow is the up arrow with each height y replaced by 1 - y, such as 0.42 and 0.58.
    QPainterPath path(at(0.5, up ? 0.9 : 0.1));
    path.lineTo(at(0.5, up ? 0.12 : 0.88));
    path.moveTo(at(0.2, up ? 0.42 : 0.58));
    path.lineTo(at(0.5, up ? 0.12 : 0.88));
    path.lineTo(at(0.8, up ? 0.42 : 0.58));
    p.setPen(strokePen(brush, std::max(1.5, s * 0.14)));
    p.drawPath(path);
  } else if (name == QLatin1String("warning_account_info")) {
    p.drawEllipse(QRectF(at(0.08, 0.08), at(0.92, 0.92)));
    p.drawLine(at(0.5, 0.46), at(0.5, 0.72));
    p.drawPoint(at(0.5, 0.3));
  } else if (name == QLatin1String("current_plan") || name == QLatin1String("next_plan")) {
    p.drawRoundedRect(QRectF(at(0.1, 0.14), at(0.9, 0.9)), s * 0.12, s * 0.12);
    p.drawLine(at(0.1, 0.34), at(0.9, 0.34));
    if (name == QLatin1String("current_plan")) {
      QPainterPath tick(at(0.34, 0.6));
      tick.lineTo(at(0.46, 0.72));
      tick.lineTo(at(0.68, 0.5));
      p.drawPath(tick);
    } else {
      p.drawLine(at(0.5, 0.48), at(0.5, 0.78));
      p.drawLine(at(0.35, 0.63), at(0.65, 0.63));
    }
  } else {
    known = false;
  }
  p.restore();
  return known;
}

}  // namespace app::kit
