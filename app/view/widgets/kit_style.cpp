/*
 * Shared helpers for hand-drawn widgets: theme values fetched from the context, shapes and
 * shadows, and colour arithmetic. readableOn tests its candidates with contrastRatio, which rests
 * on luminance. Nothing is kept here between calls.
 */
#include "app/view/widgets/kit_style.h"

#include <QGradient>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/core/context.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"

namespace app::kit {

ScreenUtil& units(Context& context) { return context.get<ScreenUtil>(); }
AppFonts& fonts(Context& context) { return context.get<AppFonts>(); }
AppColorsSchema colors(Context& context) { return createDarkThemeColorsSchema(context); }
CustomTextTheme textTheme(Context& context) { return createCustomTextTheme(fonts(context)); }

// Qt refuses a pixel size of 0 or less, hence the floor of 1; 16.5 rounds to 17, and weights
// outside 100 to 900 are pulled in.
QFont font(const std::string& family, double pixelSize, int weight) {
  QFont f(QString::fromStdString(family));
  f.setPixelSize(std::max(1, static_cast<int>(pixelSize + 0.5)));
  f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
  return f;
}

QPainterPath roundedRect(const QRectF& r, double tl, double tr, double br, double bl) {
  // No radius may exceed half the shorter side, or neighbouring arcs would overlap: a box of 100
  // by 20 turns a radius of 16 into 10.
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
  // Faint layers with 6% of the shadow's alpha pile up, so it is darkest near the shape and fades
  // outwards. Elevation 2 gives two layers, grown by 1.2 and 0.6 and moved down by 0.5.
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
  // Three colours land at 0, 0.5 and 1. A single one goes to 0, which avoids dividing by zero.
  for (std::size_t i = 0; i < colors.size(); ++i)
    gradient.setColorAt(colors.size() == 1 ? 0 : double(i) / double(colors.size() - 1),
                        color(colors[i]));
}

namespace {

double luminance(Argb c) {
  const auto channel = [](unsigned v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel((c >> 16) & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF) +
         0.0722 * channel(c & 0xFF);
}

}  // namespace

double contrastRatio(Argb a, Argb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Returns the text colour unchanged, alpha included, if it already has enough contrast; otherwise
// shifts it by twentieths towards black or white and returns the first opaque colour that passes.
// Text 0x3CA55C on white passes at step 4 as (48, 132, 73).
Argb readableOn(Argb text, Argb background) {
  constexpr double kReadable = 4.5;
  if (contrastRatio(text, background) >= kReadable) return text;
  // At a luminance of 0.18 black and white both reach just over 4.5:1, so whichever way is taken,
  // the last step passes.
  const bool darken = luminance(background) > 0.18;
  const QColor start = color(text);
  for (int step = 1; step <= 20; ++step) {
    const double keep = 1.0 - step / 20.0;
    const auto mix = [&](int v) {
      return static_cast<int>(darken ? v * keep : v + (255 - v) * (1.0 - keep));
    };
    const Argb candidate = 0xFF000000u | (static_cast<Argb>(mix(start.red())) << 16) |
                           (static_cast<Argb>(mix(start.green())) << 8) |
                           static_cast<Argb>(mix(start.blue()));
    if (contrastRatio(candidate, background) >= kReadable) return candidate;
  }
  return darken ? 0xFF000000u : 0xFFFFFFFFu;
}

}  // namespace app::kit
