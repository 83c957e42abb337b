/*
 * Computes and paints a gauge of what is left of a plan. The stored value is the used share in
 * percent, and creditBarFill turns it into a width and a colour pair at paint time, so a resize
 * needs no new value.
 */
#include "app/view/screens/home/credit_bar.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/core/constant/hex_color.h"

namespace app {

// The bounds are inclusive from below: 70 is green, 20 is orange and 19.9 is red. Zero and less
// give green, which does not show on the bar, since its width is then 0.
std::pair<Argb, Argb> getCreditColor(double percent) {
  const std::pair<Argb, Argb> green{0xFF3CA55C, 0xFF70AC33};
  const std::pair<Argb, Argb> orange{0xFFF8733A, 0xFFFFC500};
  const std::pair<Argb, Argb> red{0xFFF42A26, 0xFFF37F7E};
  if (std::isnan(percent)) return green;
  if (percent >= 70) return green;
  if (percent >= 20) return orange;
  if (percent > 0) return red;
  return green;
}

CreditBarFill creditBarFill(double barWidth, double progress, std::optional<bool> unlimited) {
  if (unlimited.value_or(false)) return {barWidth, getCreditColor(100)};
  // A plan shorter than a day or without a traffic amount can still give a share that is not a
  // number; it would otherwise paint a NaN width.
  const double used = std::isfinite(progress) ? std::abs(progress) : 0;
  // The sign of the share is dropped. With a bar of 200 and a share of 35 or -35 the width is 200
  // - 70 = 130, and the colours are those of 65, orange.
  return {std::max(0.0, barWidth - used * barWidth / 100), getCreditColor(100 - used)};
}

DisabledSlider::DisabledSlider(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DisabledSlider"));
  setFixedHeight(7);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DisabledSlider::setValue(double value, std::optional<bool> unlimited) {
  value_ = value;
  unlimited_ = unlimited;
  update();
}

void DisabledSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(0xFFD9D9D9));
  p.drawRoundedRect(QRectF(rect()), 5, 5);
  const CreditBarFill f = fill();
  if (f.width <= 0) return;
  // The fill grows from the right edge in a right-to-left layout, but the first colour stays at
  // its left end.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRectF bar(rtl ? width() - f.width : 0, 0, f.width, height());
  QLinearGradient gradient(bar.left(), 0, bar.right(), 0);
  gradient.setColorAt(0, QColor::fromRgba(f.colors.first));
  gradient.setColorAt(1, QColor::fromRgba(f.colors.second));
  p.setBrush(gradient);
  p.drawRoundedRect(bar, 5, 5);
}

}  // namespace app
