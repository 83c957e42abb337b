/*
 * Paints a spinner whose whole picture follows from one number, phase_, the fraction of a turn
 * done. A timer that runs only while the widget is shown advances the phase through setPhase(),
 * which asks for a repaint; paintEvent() works out the size and angle of the arcs from it. Hiding
 * keeps the phase, so the next showing carries on from there.
 */
#include "app/view/screens/splash/ball_clip_rotate_multiple.h"

#include <QPainter>
#include <cmath>

namespace app {

namespace {

constexpr int kTickMs = 16;
// Being a double keeps the step from being an integer division: 16 / 1000 is 0.016 of a turn per
// tick, where two ints would give 0.
constexpr double kTurnMs = 1000;

}  // namespace

BallClipRotateMultiple::BallClipRotateMultiple(QColor color, double lineWidth, QWidget* parent)
    : QWidget(parent), color_(color), lineWidth_(lineWidth) {
  setObjectName(QStringLiteral("splashLoadingIndicator"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  ticker_.setInterval(kTickMs);
  // fmod keeps the phase below 1: 0.992 + 0.016 = 1.008 becomes 0.008.
  connect(&ticker_, &QTimer::timeout, this,
          [this] { setPhase(std::fmod(phase_ + kTickMs / kTurnMs, 1.0)); });
}

void BallClipRotateMultiple::setPhase(double phase) {
  phase_ = phase;
  update();
}

void BallClipRotateMultiple::showEvent(QShowEvent*) { ticker_.start(); }
void BallClipRotateMultiple::hideEvent(QHideEvent*) { ticker_.stop(); }

void BallClipRotateMultiple::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(color_, lineWidth_, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  const QPointF centre = QRectF(rect()).center();
  // The margin keeps the stroke inside the widget: at 90 px with a 2 px line the side is 86, so
  // the largest radius is 43 and the stroke reaches 44 of the 45 px available.
  const double side = std::min(width(), height()) - lineWidth_ * 2;
  // Both arcs shrink to 60 % half way through the turn and grow back.
  const double scale = 0.6 + 0.4 * std::abs(std::cos(M_PI * phase_));
  const double angle = 360.0 * phase_;

  // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock, so the minus
  // sign turns these arcs clockwise. At phase 0.25 the angle is 90 and the starts are -45 and 135
  // degrees.
  const double outer = side / 2 * scale;
  const QRectF outerBox(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
  // Two opposite arcs of 90 degrees each, turning clockwise.
  for (int k = 0; k < 2; ++k) p.drawArc(outerBox, qRound((-angle + 45 + 180 * k) * 16), 90 * 16);

  // At phase 0 these arcs start at 135 and 315 degrees, facing the gaps of the outer pair, which
  // starts at 45 and 225.
  const double inner = outer / 2;
  const QRectF innerBox(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);
  // Two opposite arcs turning the other way.
  for (int k = 0; k < 2; ++k) p.drawArc(innerBox, qRound((angle + 135 + 180 * k) * 16), 90 * 16);
}

}  // namespace app
