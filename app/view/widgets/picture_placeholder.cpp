/*
 * Paints the mark for a picture that failed to load: a translucent disc, then a framed landscape
 * drawn in strokes, then a filled dot.
 */
#include "app/view/widgets/picture_placeholder.h"

#include <QPainter>
#include <algorithm>

namespace app {

void paintFailedPicture(QPainter& painter, const QRectF& box, int naturalSize) {
  // The shapes use units of a naturalSize square, scaled to the shorter side: a 60 by 40 box with
  // naturalSize 40 gives unit 1 and a disc of radius 15.
  const double unit = std::min(box.width(), box.height()) / naturalSize;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 40));
  painter.drawEllipse(box.center(), 15 * unit, 15 * unit);
  const QPointF c = box.center();
  QPen pen(QColor(255, 255, 255, 170), 1.5 * unit);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(c - QPointF(7, 6) * unit, QSizeF(14, 12) * unit), 2 * unit,
                          2 * unit);
  const QPointF hills[] = {c + QPointF(-5, 4) * unit, c + QPointF(-1, 0) * unit,
                           c + QPointF(1, 2) * unit, c + QPointF(3, 0) * unit,
                           c + QPointF(5, 4) * unit};
  painter.drawPolyline(hills, 5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 170));
  painter.drawEllipse(c + QPointF(2.5, -2.5) * unit, 1.3 * unit, 1.3 * unit);
}

}  // namespace app
