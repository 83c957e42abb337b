/*
 * Turns mouse presses into taps and draws a white circle that grows from the press point. A press
 * starts the 300 ms animation, which drives progress_ from 0 to 1 and repaints; progress_,
 * pressed_ and origin_ together decide what paintEvent draws.
 */
#include "app/view/widgets/app_card_ripple.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "app/view/theme/screen_util.h"
#include "app/view/widgets/kit_style.h"

namespace app {

AppCardRipple::AppCardRipple(Context& context, AppCardRippleArgs args, QWidget* parent)
    : QWidget(parent), onTap_(std::move(args.onTap)) {
  const double d = kit::units(context).r(10);
  radii_[0] = args.topLeftRadius.value_or(d);
  radii_[1] = args.topRightRadius.value_or(d);
  radii_[2] = args.bottomRightRadius.value_or(d);
  radii_[3] = args.bottomLeftRadius.value_or(d);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (args.child) {
    // Presses pass through the child, so this widget gets both press and release.
    args.child->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(args.child);
  }
  setCursor(Qt::PointingHandCursor);
  ripple_ = new QVariantAnimation(this);
  ripple_->setStartValue(0.0);
  ripple_->setEndValue(1.0);
  ripple_->setDuration(300);
  connect(ripple_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    progress_ = v.toDouble();
    update();
  });
  connect(ripple_, &QVariantAnimation::finished, this, [this] {
    // While the button is still held progress_ stays at 1 and the tint remains; the release then
    // clears it.
    if (!pressed_) progress_ = 0;
    update();
  });
}

void AppCardRipple::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  origin_ = event->position();
  ripple_->stop();
  ripple_->start();
}

void AppCardRipple::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  // A quick tap lets the running animation finish and fade instead of cutting it off.
  if (ripple_->state() != QAbstractAnimation::Running) progress_ = 0;
  update();
  // Letting go outside the box cancels the tap. The callback comes last, so nothing in this
  // handler touches the widget after it.
  if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

void AppCardRipple::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto clip = kit::roundedRect(QRectF(rect()), radii_[0], radii_[1], radii_[2], radii_[3]);
  p.setClipPath(clip);
  paintSurface(p);
  if (progress_ > 0) {
    const double reach = std::hypot(width(), height());
    p.setPen(Qt::NoPen);
    // Alpha is 60 while held; after release it fades with progress, so at 0.5 it is 30.
    p.setBrush(QColor(255, 255, 255, static_cast<int>(60 * (pressed_ ? 1 : 1 - progress_))));
    p.drawEllipse(origin_, reach * progress_, reach * progress_);
  }
}

}  // namespace app
