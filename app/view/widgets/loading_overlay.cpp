#include "app/view/widgets/loading_overlay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "app/view/theme/screen_util.h"
#include "app/view/widgets/kit_style.h"

namespace app {

LoadingOverlay::LoadingOverlay(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("loadingOverlay"));
  setFocusPolicy(Qt::StrongFocus);
  hide();
  scaleAnimation_ = new QVariantAnimation(this);
  scaleAnimation_->setDuration(200);
  connect(scaleAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    scale_ = v.toDouble();
    update();
  });
  connect(scaleAnimation_, &QVariantAnimation::finished, this, [this] {
    if (!shown_) hide();
  });
  bounceAnimation_ = new QVariantAnimation(this);
  bounceAnimation_->setStartValue(0.0);
  bounceAnimation_->setEndValue(1.0);
  bounceAnimation_->setDuration(2000);
  bounceAnimation_->setLoopCount(-1);
  connect(bounceAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    bounce_ = v.toDouble();
    update();
  });
}

void LoadingOverlay::showLoading() {
  if (shown_) return;
  shown_ = true;
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  if (parentWidget()) setGeometry(parentWidget()->rect());
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
  scaleAnimation_->stop();
  scaleAnimation_->setStartValue(scale_);
  scaleAnimation_->setEndValue(1.0);
  scaleAnimation_->start();
  bounceAnimation_->start();
}

void LoadingOverlay::dismissLoading() {
  if (!shown_) return;
  shown_ = false;
  // Input passes again at once; the box shrinks away.
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  clearFocus();
  bounceAnimation_->stop();
  scaleAnimation_->stop();
  scaleAnimation_->setStartValue(scale_);
  scaleAnimation_->setEndValue(0.0);
  scaleAnimation_->start();
}

void LoadingOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(128 * std::min(1.0, scale_ * 2))));
  const double indicator = kit::units(context_).r(50);
  const double side = indicator + 30;
  p.translate(QRectF(rect()).center());
  p.scale(scale_, scale_);
  // The light style: a white box, the indicator in black.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(-side / 2, -side / 2, side, side), 10, 10);
  // Double bounce: two circles swelling and shrinking in turn.
  const double phase = std::sin(bounce_ * 2 * M_PI);
  for (int i = 0; i < 2; ++i) {
    const double s = (i == 0 ? phase : -phase) * 0.5 + 0.5;
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawEllipse(QPointF(0, 0), indicator / 2 * s, indicator / 2 * s);
  }
}

void LoadingOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
void LoadingOverlay::keyPressEvent(QKeyEvent* event) { event->accept(); }

}  // namespace app
