/*
 * Draws the switch from the button's checked state, while clicks and the `toggled` signal come
 * from QAbstractButton, so painting keeps no state.
 */
#include "app/view/widgets/toggle_switch.h"

#include <QPainter>

namespace app {

ToggleSwitch::ToggleSwitch(Argb activeColor, QWidget* parent)
    : QAbstractButton(parent), activeColor_(activeColor) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track(2, 6, width() - 4, height() - 12);
  p.setPen(Qt::NoPen);
  QColor trackColor = QColor::fromRgba(activeColor_);
  trackColor.setAlphaF(trackColor.alphaF() * 0.5);
  p.setBrush(isChecked() ? trackColor : QColor(255, 255, 255, 60));
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  const double d = height() - 6;
  // Right to left mirrors the switch, so on means the left edge there. At 46 by 28, d is 22 and
  // the thumb starts at x 23 or 1.
  const bool atEnd = isChecked() != (layoutDirection() == Qt::RightToLeft);
  const QRectF thumb(atEnd ? width() - d - 1 : 1, 3, d, d);
  p.setBrush(isChecked() ? QColor::fromRgba(activeColor_) : QColor(0xBD, 0xBD, 0xBD));
  p.drawEllipse(thumb);
}

}  // namespace app
