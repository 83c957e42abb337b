/*
 * Draws a three-quarter arc whose start angle follows a looping one-second animation. Show and
 * hide events start and stop it, and its values trigger the repaints.
 */
#include "app/view/widgets/spinner_view.h"

#include <QPainter>
#include <QVariantAnimation>

namespace app {

SpinnerView::SpinnerView(int side, QColor color, QWidget* parent)
    : QWidget(parent), color_(color), turn_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("spinner"));
  setFixedSize(side, side);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  turn_->setStartValue(0.0);
  turn_->setEndValue(360.0);
  turn_->setDuration(1000);
  turn_->setLoopCount(-1);
  connect(turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void SpinnerView::showEvent(QShowEvent*) {
  if (turn_->state() != QAbstractAnimation::Running) turn_->start();
}

void SpinnerView::hideEvent(QHideEvent*) { turn_->stop(); }

void SpinnerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double pen = std::max(2.0, width() / 10.0);
  p.setPen(QPen(color_, pen, Qt::SolidLine, Qt::RoundCap));
  // Insets by half the pen so the stroke stays inside the widget: side 30 gives a pen of 3 and an
  // inset of 1.5.
  const QRectF r = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
  // Negative because Qt's arc angles grow counterclockwise; a value of 90 gives -1440 sixteenths,
  // a clockwise quarter turn.
  const int start = static_cast<int>(-turn_->currentValue().toDouble() * 16);
  p.drawArc(r, start, 270 * 16);
}

}  // namespace app
