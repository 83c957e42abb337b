/*
 * Paints a checkbox from a flag its owner sets. A click never changes that flag: the button is not
 * checkable, and setTicked is what stores a new value and repaints.
 */
#include "app/view/widgets/square_check_box.h"

#include <QPainter>
#include <QPainterPath>

namespace app {

SquareCheckBox::SquareCheckBox(Look look, QSize box, QWidget* parent)
    : QAbstractButton(parent), look_(look), box_(box) {
  setCheckable(false);
  setFixedSize(box_);
  setCursor(Qt::PointingHandCursor);
}

void SquareCheckBox::setTicked(bool ticked) {
  if (ticked_ == ticked) return;
  ticked_ = ticked;
  update();
}

void SquareCheckBox::setLook(Look look) {
  look_ = look;
  update();
}

void SquareCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The square stays 18 wide whatever the widget's size; a larger box just adds clickable room
  // around it.
  const double side = 18;
  const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
  // A stroke straddles its path, so the path moves in by half the border: a width of 2 gives a 16
  // wide path whose outer edge fills the 18.
  const QRectF inner = square.adjusted(look_.borderWidth / 2, look_.borderWidth / 2,
                                       -look_.borderWidth / 2, -look_.borderWidth / 2);
  p.setPen(QPen(QColor::fromRgba(look_.border), look_.borderWidth));
  p.setBrush(ticked_ ? QBrush(QColor::fromRgba(look_.fill)) : QBrush(Qt::transparent));
  p.drawRoundedRect(inner, 3, 3);
  if (!ticked_) return;
  QPainterPath tick;
  tick.moveTo(square.left() + side * 0.22, square.top() + side * 0.52);
  tick.lineTo(square.left() + side * 0.42, square.top() + side * 0.72);
  tick.lineTo(square.left() + side * 0.80, square.top() + side * 0.30);
  p.setPen(QPen(QColor::fromRgba(look_.tick), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(tick);
}

}  // namespace app
