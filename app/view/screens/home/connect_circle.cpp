/*
 * Draws the round connect button and animates its ripple. setLook stores the state and runs a
 * repaint timer only while connecting; each tick merely asks for a repaint, and paintEvent works
 * out the rings afresh from the elapsed time. Late or dropped ticks therefore make the ripple
 * coarser but never slower.
 */
#include "app/view/screens/home/connect_circle.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>

#include "app/view/widgets/glyph_picture.h"

namespace app {

namespace {
constexpr double kFirstRingMs = 300;
constexpr double kRingGapMs = 200;
constexpr double kCycleMs = 1200;
constexpr int kRings = 6;
}  // namespace

std::vector<RippleRing> connectingRings(double elapsedMs) {
  std::vector<RippleRing> rings;
  // The negated comparison also turns NaN away, which a plain "less than" would let through.
  if (!(elapsedMs >= kFirstRingMs)) return rings;
  for (int k = 0; k < kRings; ++k) {
    const double since = elapsedMs - kFirstRingMs - k * kRingGapMs;
    // Later rings start later still, so the first one not yet born ends the loop. At 1000 ms, ring
    // 3 is 100 ms old and ring 4 is 100 ms short of starting, which gives four rings.
    if (since < 0) break;
    // At 1000 ms, ring 0 is 700 ms old: phase 0.583, radius 95, opacity 0.417.
    const double phase = std::fmod(since, kCycleMs) / kCycleMs;
    rings.push_back({60 + 60 * phase, 1 - phase});
  }
  return rings;
}

ConnectCircle::ConnectCircle(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("connectButton"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void ConnectCircle::setLook(const ConnectButtonLook& look, double diameter, double border,
                            double iconPixels) {
  // Read before look_ is overwritten. The clock restarts only on entering the connecting state, so
  // repeated calls during it do not throw the ripple back to its start.
  const bool wasConnecting = look_.circle == CircleLook::connecting;
  look_ = look;
  border_ = border;
  iconPixels_ = iconPixels;
  const int side = static_cast<int>(std::round(diameter));
  if (size() != QSize(side, side)) setFixedSize(side, side);
  const bool connecting = look.circle == CircleLook::connecting;
  if (connecting && !wasConnecting) rippleClock_.start();
  if (connecting && !tick_) tick_ = startTimer(16);
  if (!connecting && tick_) {
    killTimer(tick_);
    tick_ = 0;
  }
  setProperty("iconAsset", look.icon ? QString::fromStdString(look.icon->asset) : QString());
  update();
}

double ConnectCircle::rippleTime() const {
  if (frozen_) return *frozen_;
  return rippleClock_.isValid() ? static_cast<double>(rippleClock_.elapsed()) : 0;
}

void ConnectCircle::freezeRipple(std::optional<double> elapsedMs) {
  frozen_ = elapsedMs;
  update();
}

void ConnectCircle::timerEvent(QTimerEvent* event) {
  if (event->timerId() == tick_ && !frozen_) update();
}

void ConnectCircle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The pen is centred on the outline, so half the border is taken off each side to keep the
  // stroke inside the widget.
  const QRectF outer =
      QRectF(rect()).adjusted(border_ / 2, border_ / 2, -border_ / 2, -border_ / 2);
  const QColor translucent = QColor::fromRgba(0x33FFFFFF);
  p.setPen(QPen(translucent, border_));
  p.setBrush(look_.circle == CircleLook::connected ? QColor::fromRgba(0xFF4CAF50) : translucent);
  p.drawEllipse(outer);

  if (look_.circle == CircleLook::connecting) {
    // Rings grow to 120 units but the circle's own radius is 80, so the clip cuts each one off a
    // third of the way through its growth.
    QPainterPath clip;
    clip.addEllipse(QRectF(rect()));
    p.setClipPath(clip);
    const double unit = width() / 160.0;  // design units of the 160 circle
    for (const auto& ring : connectingRings(rippleTime())) {
      QColor white(Qt::white);
      white.setAlphaF(std::clamp(ring.opacity, 0.0, 1.0));
      p.setPen(QPen(white, 2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(rect()).center(), ring.radius * unit, ring.radius * unit);
    }
    p.setClipping(false);
  }
  if (isDown()) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0x22FFFFFF));
    p.drawEllipse(outer);
  }
  if (look_.icon) {
    const QRectF box(QRectF(rect()).center() - QPointF(iconPixels_ / 2, iconPixels_ / 2),
                     QSizeF(iconPixels_, iconPixels_));
    GlyphPicture::paintAsset(p, QString::fromStdString(look_.icon->asset), box, QBrush(Qt::white));
  }
}

}  // namespace app
