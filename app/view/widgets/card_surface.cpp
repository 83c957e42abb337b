/*
 * Paints a rounded card and turns a press and release into a tap when a handler is set. pressed_
 * links the mouse events to the painting, which lays a faint white film over the card while it is
 * held.
 */
#include "app/view/widgets/card_surface.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/view/theme/screen_util.h"
#include "app/view/widgets/kit_style.h"

namespace app {

CardSurface::CardSurface(Context& context, bool filled, QWidget* parent)
    : QWidget(parent), surfaceContext_(context), filled_(filled) {}

void CardSurface::paintEvent(QPaintEvent*) {
  if (!filled_ && !pressed_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double r = kit::units(surfaceContext_).r(10);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), r, r);
  if (filled_) p.fillPath(path, kit::color(kit::colors(surfaceContext_).cardColor));
  if (pressed_) p.fillPath(path, QColor(255, 255, 255, 24));
}

void CardSurface::mousePressEvent(QMouseEvent* event) {
  // QWidget's own handler ignores the event, which is what lets it travel on to the parent.
  if (!onTap_) return QWidget::mousePressEvent(event);
  pressed_ = true;
  update();
}

void CardSurface::mouseReleaseEvent(QMouseEvent* event) {
  if (!onTap_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  update();
  // A release outside the card only ends the highlight. The tap comes last, after pressed_ is
  // cleared.
  if (rect().contains(event->position().toPoint())) tap();
}

}  // namespace app
