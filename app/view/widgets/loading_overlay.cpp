/*
 * Runs two animations over one widget: a scale that brings the mask and box in and out, and an
 * endless bounce for the circles. Showing or dismissing flips the shown flag, then starts the
 * scale from wherever it stands. When the scale ends, the flag decides between hiding the overlay
 * and handing the circles to the child indicator. Until that handover, and again while shrinking,
 * the overlay paints the circles itself.
 */
#include "app/view/widgets/loading_overlay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "app/view/theme/screen_util.h"
#include "app/view/widgets/kit_style.h"

namespace app {

namespace {

constexpr int kBouncePeriodMs = 2000;

}  // namespace

// The square of the circles inside the white box, painted whole (white under the circles), so
// that its repaints stop at its edges.
class BounceIndicator : public QWidget {
 public:
  explicit BounceIndicator(LoadingOverlay& overlay) : QWidget(&overlay), overlay_(overlay) {
    setObjectName(QStringLiteral("loadingIndicator"));
    // This tells Qt not to paint what lies beneath first, which holds because painting starts by
    // filling the whole square.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    // The overlay's centre, moved into this child's coordinates, keeps the circles from jumping
    // when the child takes over from the overlay.
    overlay_.paintCircles(p, QRectF(overlay_.rect()).center() - QPointF(pos()));
  }

 private:
  LoadingOverlay& overlay_;
};

LoadingOverlay::LoadingOverlay(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("loadingOverlay"));
  setFocusPolicy(Qt::StrongFocus);
  hide();
  indicator_ = new BounceIndicator(*this);
  scaleAnimation_ = new QVariantAnimation(this);
  scaleAnimation_->setDuration(200);
  connect(scaleAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    scale_ = v.toDouble();
    update();
  });
  // Stopping the animation early does not emit this signal, so a reversal halfway runs the handler
  // once, at the end of the last run.
  connect(scaleAnimation_, &QVariantAnimation::finished, this, [this] {
    if (!shown_) {
      hide();
      return;
    }
    // Grown: from now on only the circles change.
    placeIndicator();
    indicator_->show();
  });
  bounceAnimation_ = new QVariantAnimation(this);
  bounceAnimation_->setStartValue(0.0);
  bounceAnimation_->setEndValue(1.0);
  bounceAnimation_->setDuration(kBouncePeriodMs);
  bounceAnimation_->setLoopCount(-1);
  connect(bounceAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // Animation ticks within one frame are skipped: 34 ms to 66 ms all give frame 1, and 67 ms
    // gives frame 2.
    const int frame = bounceAnimation_->currentLoopTime() * kBounceFramesPerSecond / 1000;
    if (frame == bounceFrame_) return;
    bounceFrame_ = frame;
    bounce_ = v.toDouble();
    // While it grows or shrinks the whole overlay is repainted anyway.
    if (indicator_->isVisible()) indicator_->update();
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
  // Starting at the current scale lets a box caught while shrinking grow back without a jump.
  scaleAnimation_->setStartValue(scale_);
  scaleAnimation_->setEndValue(1.0);
  scaleAnimation_->start();
  // No real frame is -1, so the first tick counts as new even at frame 0.
  bounceFrame_ = -1;
  bounceAnimation_->start();
}

void LoadingOverlay::dismissLoading() {
  if (!shown_) return;
  shown_ = false;
  // Input passes again at once; the box shrinks away.
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  clearFocus();
  // The child is not scaled with the box, so it has to go before the box shrinks.
  indicator_->hide();
  bounceAnimation_->stop();
  scaleAnimation_->stop();
  scaleAnimation_->setStartValue(scale_);
  scaleAnimation_->setEndValue(0.0);
  scaleAnimation_->start();
}

double LoadingOverlay::indicatorSide() const { return kit::units(context_).r(50); }

void LoadingOverlay::placeIndicator() {
  const double side = indicatorSide();
  const QPointF center = QRectF(rect()).center();
  // Whole pixels around the circles, with room for their smoothed edge.
  indicator_->setGeometry(QRectF(center.x() - side / 2, center.y() - side / 2, side, side)
                              .toAlignedRect()
                              .adjusted(-1, -1, 1, 1));
}

void LoadingOverlay::paintCircles(QPainter& p, QPointF center) const {
  const double indicator = indicatorSide();
  // Double bounce: two circles swelling and shrinking in turn.
  const double phase = std::sin(bounce_ * 2 * M_PI);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 150));
  for (int i = 0; i < 2; ++i) {
    // Maps the sine from -1..1 to 0..1, in opposite directions for the two circles. At bounce 0
    // both have half the full radius; at 0.25 the first is full and the second has vanished.
    const double s = (i == 0 ? phase : -phase) * 0.5 + 0.5;
    p.drawEllipse(center, indicator / 2 * s, indicator / 2 * s);
  }
}

void LoadingOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The mask reaches its full alpha of 128 at half scale: a scale of 0.25 gives 64, and 0.5 or
  // more gives 128.
  p.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(128 * std::min(1.0, scale_ * 2))));
  const double side = indicatorSide() + 30;
  p.translate(QRectF(rect()).center());
  p.scale(scale_, scale_);
  // The light style: a white box, the indicator in black.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(-side / 2, -side / 2, side, side), 10, 10);
  if (!indicator_->isVisible()) paintCircles(p, QPointF(0, 0));
}

void LoadingOverlay::resizeEvent(QResizeEvent*) { placeIndicator(); }

// Accepting keeps the event from travelling on to the parent widget.
void LoadingOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
void LoadingOverlay::keyPressEvent(QKeyEvent* event) { event->accept(); }

}  // namespace app
