/*
 * Paints a round button in layers, each over the last: a soft shadow, the disc, then the broom.
 * Clicks and the pressed state come from QAbstractButton. No size is set here; the owner gives the
 * geometry and the disc and broom scale with it.
 */
#include "app/view/screens/splash/clear_cache_button.h"

#include <QPainter>
#include <QPainterPath>

namespace app {

ClearCacheButton::ClearCacheButton(QColor fill, QColor icon, QWidget* parent)
    : QAbstractButton(parent), fill_(fill), icon_(icon) {
  setObjectName(QStringLiteral("clearCacheButton"));
  setCursor(Qt::PointingHandCursor);
}

void ClearCacheButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The inset leaves room for the shadow: at 56 px the disc ends at 54 and the shadow, 1.5 lower,
  // at 55.5.
  const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 60));
  p.drawEllipse(box.translated(0, 1.5));
  p.setBrush(isDown() ? fill_.darker(115) : fill_);
  p.drawEllipse(box);

  // The broom, drawn on a 24-unit grid centred in the button.
  const double unit = box.width() / 24.0 * 0.42;
  // The transforms act on a point in reverse order: grid point (12, 12) is moved to the origin,
  // scaled, then put on the disc's centre. At 56 px the box is 52 and a unit 0.91 px, so the grid
  // spans about 22 px.
  p.translate(box.center());
  p.scale(unit, unit);
  p.translate(-12, -12);
  QPen pen(icon_, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.drawLine(QPointF(15.5, 2.5), QPointF(11.5, 11));
  // The head is filled without a pen, as the handle's thick stroke would widen its outline.
  p.setPen(Qt::NoPen);
  p.setBrush(icon_);
  QPainterPath head;
  head.moveTo(7.5, 10);
  head.lineTo(16.5, 13.5);
  head.quadTo(15.5, 18.5, 12.5, 22);
  head.lineTo(3, 18.5);
  head.quadTo(6, 15, 7.5, 10);
  head.closeSubpath();
  p.drawPath(head);
}

}  // namespace app
