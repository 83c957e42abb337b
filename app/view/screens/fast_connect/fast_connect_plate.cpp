/*
 * Paints a rounded coloured plate and turns a left press followed by a release inside its bounds
 * into one callback. pressed_ links the mouse handlers to the painting: both handlers change it
 * and ask for a repaint.
 */
#include "app/view/screens/fast_connect/fast_connect_plate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/core/context.h"
#include "app/view/theme/screen_util.h"

namespace app {

FastConnectPlate::FastConnectPlate(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setFixedHeight(qRound(context_.get<ScreenUtil>().h(55)));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
}

void FastConnectPlate::setColor(Argb color) {
  color_ = color;
  update();
}

void FastConnectPlate::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double radius = context_.get<ScreenUtil>().r(15);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius, radius);
  painter.fillPath(path, QColor::fromRgba(color_));
  if (pressed_) painter.fillPath(path, QColor(0, 0, 0, 26));
}

void FastConnectPlate::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to the base handler, which ignores the event so that a parent may handle it.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  update();
}

void FastConnectPlate::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  update();
  // A release outside the plate clears the pressed look without a tap. The callback runs last, so
  // pressed_ is already false if it opens another screen.
  if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

}  // namespace app
