#include "app/view/widgets/kit_style.h"

#include <QGradient>
#include <QPainter>
#include <QWidget>

#include "app/core/context.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"

namespace app::kit {

ScreenUtil& units(Context& context) { return context.get<ScreenUtil>(); }
AppFonts& fonts(Context& context) { return context.get<AppFonts>(); }
AppColorsSchema colors(Context& context) { return createDarkThemeColorsSchema(context); }
CustomTextTheme textTheme(Context& context) { return createCustomTextTheme(fonts(context)); }

QFont font(const std::string& family, double pixelSize, int weight) {
  QFont f(QString::fromStdString(family));
  f.setPixelSize(std::max(1, static_cast<int>(pixelSize + 0.5)));
  f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
  return f;
}

QPainterPath roundedRect(const QRectF& r, double tl, double tr, double br, double bl) {
  const double maxR = std::min(r.width(), r.height()) / 2;
  tl = std::min(tl, maxR);
  tr = std::min(tr, maxR);
  br = std::min(br, maxR);
  bl = std::min(bl, maxR);
  QPainterPath p;
  p.moveTo(r.left() + tl, r.top());
  p.lineTo(r.right() - tr, r.top());
  if (tr > 0) p.arcTo(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr, 90, -90);
  p.lineTo(r.right(), r.bottom() - br);
  if (br > 0) p.arcTo(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
  p.lineTo(r.left() + bl, r.bottom());
  if (bl > 0) p.arcTo(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
  p.lineTo(r.left(), r.top() + tl);
  if (tl > 0) p.arcTo(r.left(), r.top(), 2 * tl, 2 * tl, 180, -90);
  p.closeSubpath();
  return p;
}

void paintShadow(QPainter& painter, const QRectF& rect, double radius, double elevation,
                 const QColor& shadow) {
  if (elevation <= 0) return;
  painter.save();
  painter.setPen(Qt::NoPen);
  const int steps = std::max(2, static_cast<int>(elevation));
  for (int i = steps; i >= 1; --i) {
    QColor c = shadow;
    c.setAlphaF(shadow.alphaF() * 0.06);
    painter.setBrush(c);
    const double grow = i * 0.6;
    painter.drawRoundedRect(rect.adjusted(-grow, -grow + elevation / 4, grow, grow + elevation / 4),
                            radius + grow, radius + grow);
  }
  painter.restore();
}

bool isRtl(const QWidget& widget) { return widget.layoutDirection() == Qt::RightToLeft; }

void setEvenStops(QGradient& gradient, const std::vector<Argb>& colors) {
  for (std::size_t i = 0; i < colors.size(); ++i)
    gradient.setColorAt(colors.size() == 1 ? 0 : double(i) / double(colors.size() - 1),
                        color(colors[i]));
}

}  // namespace app::kit
