/*
 * Draws a white chevron in a small fixed square, pointing right or, for a right-to-left language,
 * left. Direction and size are taken at construction; setTurn adds a further turn and asks for a
 * repaint.
 */
#include "app/view/widgets/app_arrow.h"

#include <QPainter>
#include <QPainterPath>

#include "app/data/storage/stored_settings_helpers.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/kit_style.h"

namespace app {

AppArrow::AppArrow(Context& context, QWidget* parent)
    : QWidget(parent), rotation_(isLanguageRTL(context) ? 180 : 0) {
  setObjectName(QStringLiteral("appArrow"));
  setProperty("picture", QStringLiteral("assets/images/ic_move.svg"));
  const int side = std::max(1, static_cast<int>(kit::units(context).r(15) + 0.5));
  setFixedSize(side, side);
}

void AppArrow::setTurn(double degrees) {
  turn_ = degrees;
  update();
}

void AppArrow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(width() / 2.0, height() / 2.0);
  // Positive angles turn clockwise in Qt. A turn of 90 gives 90 left to right and 180 - 90 = 90
  // right to left, so the tip points down in both.
  p.rotate(rotation_ == 180 ? rotation_ - turn_ : turn_);
  const double s = std::min(width(), height()) / 2.0;
  QPainterPath chevron;
  chevron.moveTo(-s * 0.3, -s * 0.6);
  chevron.lineTo(s * 0.3, 0);
  chevron.lineTo(-s * 0.3, s * 0.6);
  p.setPen(QPen(Qt::white, std::max(1.5, s * 0.25), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(chevron);
}

}  // namespace app
