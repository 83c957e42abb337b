/*
 * Shows a picture named by an asset path as a drawing, without loading the asset. The setters
 * store the path and the colours and ask for a repaint; paintEvent then settles on one brush, or
 * none, and hands it to paintAsset. That reduces the path to a base name, offers it to
 * paintLineGlyph first, then tries its own names, and falls back to a tile with initials. Text
 * drawn on such a tile travels back as the return value, which paintEvent passes on to
 * notePaintedTexts.
 */
#include "app/view/widgets/glyph_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/view/widgets/glyph_lines.h"
#include "app/view/widgets/kit_style.h"

namespace app {

namespace {

// Keeps what follows the last slash, up to the first dot: "assets/images/ic_ping.svg" becomes
// "ic_ping", and "a.b.png" becomes "a". A path that is empty or ends in a slash gives an empty
// name.
QString baseName(const QString& asset) {
  QString name = asset.section('/', -1);
  return name.section('.', 0, 0);
}

// Four bars of width w with gaps of half a w fill the box exactly: 4 w + 3 × 0.5 w = 5.5 w. The
// first bars, as many as filled says, use the given brush, the rest a faint white. The caller must
// switch the pen off first, or the bars get an outline.
void bars(QPainter& p, const QRectF& b, int filled, const QBrush& on) {
  const double w = b.width() / 5.5;
  for (int i = 0; i < 4; ++i) {
    const double h = b.height() * (0.35 + 0.65 * i / 3.0);
    QRectF bar(b.left() + i * w * 1.5, b.bottom() - h, w, h);
    p.setBrush(i < filled ? on : QBrush(QColor(255, 255, 255, 70)));
    p.drawRoundedRect(bar, w / 3, w / 3);
  }
}

// Strokes with the pen the caller has set. The roof and the flap are open paths, so the brush is
// cleared to keep them from being filled.
void envelope(QPainter& p, const QRectF& b, bool open) {
  QRectF r = b.adjusted(b.width() * 0.08, b.height() * 0.22, -b.width() * 0.08, -b.height() * 0.12);
  p.setBrush(Qt::NoBrush);
  if (open) {
    QPainterPath roof;
    roof.moveTo(r.left(), r.top() + r.height() * 0.25);
    roof.lineTo(r.center().x(), b.top() + b.height() * 0.05);
    roof.lineTo(r.right(), r.top() + r.height() * 0.25);
    p.drawPath(roof);
    // The body's top drops to where the roof's ends were drawn, so this must follow the roof;
    // setTop keeps the bottom in place and the body gets shorter. In a box 100 high the body runs
    // from 38.5 to 88 instead of 22 to 88.
    r.setTop(r.top() + r.height() * 0.25);
  }
  p.drawRoundedRect(r, 2, 2);
  QPainterPath flap;
  flap.moveTo(r.topLeft());
  flap.lineTo(r.center().x(), r.top() + r.height() * 0.55);
  flap.lineTo(r.topRight());
  p.drawPath(flap);
}

}  // namespace

GlyphPicture::GlyphPicture(const QString& asset, QSize size, QWidget* parent) : QWidget(parent) {
  setFixedSize(size);
  setAsset(asset);
  // Mouse events pass through to the widget beneath, so a picture laid on a button doesn't block
  // its clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphPicture::setAsset(const QString& asset) {
  asset_ = asset;
  setProperty("picture", asset);
  update();
}

// Clears the gradient because paintEvent prefers it to a tint. No value brings back the glyph's
// own colours.
void GlyphPicture::setTint(std::optional<QColor> tint) {
  tint_ = tint;
  gradient_.clear();
  update();
}

void GlyphPicture::setColors(const std::vector<Argb>& colors) {
  // Fewer than two colours make no gradient, so they go through setTint: one becomes the tint,
  // none clears it. This keeps gradient_ either empty or at least two long. fromRgba keeps the
  // colour's alpha, which QColor's plain constructor from a number drops.
  if (colors.size() < 2) {
    setTint(colors.empty() ? std::nullopt
                           : std::optional<QColor>(QColor::fromRgba(colors.front())));
    return;
  }
  tint_.reset();
  gradient_ = colors;
  update();
}

// Leaves tint and gradient stored, so they return when the grey is taken off.
void GlyphPicture::setGreyed(bool greyed) {
  greyed_ = greyed;
  update();
}

void GlyphPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  std::optional<QBrush> tint;
  // The order decides: grey hides a gradient, and a gradient would hide a tint. With none of them
  // the brush stays empty and the glyph uses its own colours.
  if (greyed_) {
    tint = QColor(0x95, 0x95, 0x95);
  } else if (!gradient_.empty()) {
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    kit::setEvenStops(g, gradient_);
    tint = QBrush(g);
  } else if (tint_) {
    tint = *tint_;
  }
  const std::optional<PaintedText> text = paintAsset(p, asset_, QRectF(rect()), tint);
  notePaintedTexts(*this, text ? std::vector{*text} : std::vector<PaintedText>{});
}

// Works on any painter, without a widget. The last branch takes every name left over, so a test
// for a new glyph has to stand before it; a name that paintLineGlyph knows never gets as far as
// the tests here.
std::optional<PaintedText> GlyphPicture::paintAsset(QPainter& p, const QString& asset,
                                                    const QRectF& box, std::optional<QBrush> tint) {
  const QString name = baseName(asset);
  if (name.isEmpty()) return std::nullopt;  // no picture: an empty box
  const auto c = [&](QColor own) { return tint ? *tint : QBrush(own); };
  if (kit::paintLineGlyph(p, name, box, c(Qt::white))) return std::nullopt;
  std::optional<PaintedText> painted;
  const double s = std::min(box.width(), box.height());
  const QRectF b(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
  QPen pen(c(Qt::white), std::max(1.2, s / 11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.save();
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  if (name == "ic_ping") {
    const QPointF o(b.center().x(), b.bottom() - s * 0.15);
    p.setBrush(c(Qt::white));
    p.drawEllipse(o, s * 0.08, s * 0.08);
    p.setBrush(Qt::NoBrush);
    // Three quarter arcs around the dot, from 45° to 135°, with radii of 0.22, 0.44 and 0.66 of
    // the side.
    for (int i = 1; i <= 3; ++i) {
      const double r = s * 0.22 * i;
      p.drawArc(QRectF(o.x() - r, o.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
  } else if (name == "ic_refresh" || name == "renew_account") {
    const QRectF r = b.adjusted(s * 0.18, s * 0.18, -s * 0.18, -s * 0.18);
    p.drawArc(r, 60 * 16, 290 * 16);
    // The arrowhead sits where the arc begins, at 60°. Screen y grows downwards, hence the minus
    // before the sine; with a radius of 0.32 of the side the tip lies 0.16 to the right of the
    // centre and 0.28 above it.
    const QPointF tip(r.center().x() + r.width() / 2 * std::cos(M_PI / 3),
                      r.center().y() - r.height() / 2 * std::sin(M_PI / 3));
    QPainterPath head;
    head.moveTo(tip + QPointF(-s * 0.2, -s * 0.05));
    head.lineTo(tip);
    head.lineTo(tip + QPointF(-s * 0.02, s * 0.2));
    p.drawPath(head);
  } else if (name == "fast_stat") {
    p.setPen(Qt::NoPen);
    bars(p, b, 4, c(QColor(0x3C, 0xA5, 0x5C)));
  } else if (name == "good_stat") {
    p.setPen(Qt::NoPen);
    bars(p, b, 3, c(QColor(0x9C, 0xCC, 0x3C)));
  } else if (name == "notbad_stat") {
    p.setPen(Qt::NoPen);
    bars(p, b, 2, c(QColor(0xFF, 0xA7, 0x26)));
  } else if (name == "weak_stat") {
    p.setPen(Qt::NoPen);
    bars(p, b, 1, c(QColor(0xF4, 0x43, 0x36)));
  } else if (name == "ic_flash") {
    QPainterPath bolt;
    bolt.moveTo(b.left() + s * 0.58, b.top() + s * 0.05);
    bolt.lineTo(b.left() + s * 0.22, b.top() + s * 0.55);
    bolt.lineTo(b.left() + s * 0.48, b.top() + s * 0.55);
    bolt.lineTo(b.left() + s * 0.40, b.top() + s * 0.95);
    bolt.lineTo(b.left() + s * 0.78, b.top() + s * 0.42);
    bolt.lineTo(b.left() + s * 0.52, b.top() + s * 0.42);
    bolt.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c(QColor(0xFF, 0xC7, 0x00)));
    p.drawPath(bolt);
  } else if (name == "ic_move") {
    QPainterPath chevron;
    chevron.moveTo(b.left() + s * 0.35, b.top() + s * 0.2);
    chevron.lineTo(b.left() + s * 0.65, b.center().y());
    chevron.lineTo(b.left() + s * 0.35, b.bottom() - s * 0.2);
    p.drawPath(chevron);
  } else if (name == "notification_icon") {
    QPainterPath bell;
    bell.moveTo(b.left() + s * 0.2, b.top() + s * 0.72);
    bell.quadTo(b.left() + s * 0.28, b.top() + s * 0.6, b.left() + s * 0.28, b.top() + s * 0.45);
    bell.cubicTo(b.left() + s * 0.28, b.top() + s * 0.12, b.left() + s * 0.72, b.top() + s * 0.12,
                 b.left() + s * 0.72, b.top() + s * 0.45);
    bell.quadTo(b.left() + s * 0.72, b.top() + s * 0.6, b.left() + s * 0.8, b.top() + s * 0.72);
    bell.closeSubpath();
    p.drawPath(bell);
    p.drawArc(QRectF(b.center().x() - s * 0.1, b.top() + s * 0.72, s * 0.2, s * 0.16), 180 * 16,
              180 * 16);
  } else if (name == "new_mail") {
    p.setPen(QPen(c(QColor(0xFF, 0xC7, 0x00)), pen.widthF()));
    envelope(p, b, false);
  } else if (name == "readed_mail") {
    p.setPen(QPen(QColor(0x94, 0x94, 0x94), pen.widthF()));
    envelope(p, b, true);
  } else if (name == "empty_inbox") {
    QPainterPath tray;
    tray.moveTo(b.left() + s * 0.1, b.top() + s * 0.55);
    tray.lineTo(b.left() + s * 0.25, b.top() + s * 0.2);
    tray.lineTo(b.left() + s * 0.75, b.top() + s * 0.2);
    tray.lineTo(b.left() + s * 0.9, b.top() + s * 0.55);
    tray.lineTo(b.left() + s * 0.9, b.top() + s * 0.85);
    tray.lineTo(b.left() + s * 0.1, b.top() + s * 0.85);
    tray.closeSubpath();
    // A second subpath in the same stroke: the shelf with its dip, which meets the outline on both
    // sides at 0.55.
    tray.moveTo(b.left() + s * 0.1, b.top() + s * 0.55);
    tray.lineTo(b.left() + s * 0.35, b.top() + s * 0.55);
    tray.lineTo(b.left() + s * 0.4, b.top() + s * 0.65);
    tray.lineTo(b.left() + s * 0.6, b.top() + s * 0.65);
    tray.lineTo(b.left() + s * 0.65, b.top() + s * 0.55);
    tray.lineTo(b.left() + s * 0.9, b.top() + s * 0.55);
    p.setPen(QPen(c(QColor(0xB0, 0xB0, 0xB0)), pen.widthF() / 2));
    p.drawPath(tray);
  } else if (name == "changepassword") {
    p.drawRoundedRect(QRectF(b.left() + s * 0.2, b.top() + s * 0.45, s * 0.6, s * 0.45), 2, 2);
    p.drawArc(QRectF(b.left() + s * 0.32, b.top() + s * 0.12, s * 0.36, s * 0.5), 0, 180 * 16);
  } else if (name == "settings") {
    p.drawEllipse(b.center(), s * 0.15, s * 0.15);
    // Eight teeth 45° apart, each from radius 0.3, where the ring drawn last runs, out to 0.42.
    for (int i = 0; i < 8; ++i) {
      const double a = i * M_PI / 4;
      p.drawLine(b.center() + QPointF(std::cos(a), std::sin(a)) * s * 0.3,
                 b.center() + QPointF(std::cos(a), std::sin(a)) * s * 0.42);
    }
    p.drawEllipse(b.center(), s * 0.3, s * 0.3);
  } else if (name == "global") {
    p.drawEllipse(b.center(), s * 0.4, s * 0.4);
    p.drawEllipse(b.center(), s * 0.17, s * 0.4);
    p.drawLine(QPointF(b.left() + s * 0.1, b.center().y()),
               QPointF(b.right() - s * 0.1, b.center().y()));
  } else if (name == "telegram") {
    QPainterPath plane;
    plane.moveTo(b.left() + s * 0.1, b.top() + s * 0.48);
    plane.lineTo(b.right() - s * 0.1, b.top() + s * 0.15);
    plane.lineTo(b.left() + s * 0.68, b.bottom() - s * 0.12);
    plane.lineTo(b.left() + s * 0.42, b.top() + s * 0.6);
    plane.closeSubpath();
    p.drawPath(plane);
  } else if (name == "support") {
    p.drawArc(b.adjusted(s * 0.18, s * 0.12, -s * 0.18, -s * 0.2), 0, 180 * 16);
    p.drawRoundedRect(QRectF(b.left() + s * 0.14, b.top() + s * 0.45, s * 0.16, s * 0.28), 2, 2);
    p.drawRoundedRect(QRectF(b.right() - s * 0.3, b.top() + s * 0.45, s * 0.16, s * 0.28), 2, 2);
  } else if (name == "watsapp") {
    p.drawEllipse(b.center(), s * 0.38, s * 0.38);
    p.drawLine(QPointF(b.left() + s * 0.2, b.bottom() - s * 0.08),
               QPointF(b.left() + s * 0.28, b.bottom() - s * 0.25));
  } else if (name == "logout") {
    p.drawLine(QPointF(b.left() + s * 0.4, b.center().y()),
               QPointF(b.right() - s * 0.1, b.center().y()));
    QPainterPath head;
    head.moveTo(b.right() - s * 0.28, b.center().y() - s * 0.18);
    head.lineTo(b.right() - s * 0.1, b.center().y());
    head.lineTo(b.right() - s * 0.28, b.center().y() + s * 0.18);
    p.drawPath(head);
    // The frame is left open on the right, where the arrow passes out.
    QPainterPath door;
    door.moveTo(b.left() + s * 0.5, b.top() + s * 0.15);
    door.lineTo(b.left() + s * 0.15, b.top() + s * 0.15);
    door.lineTo(b.left() + s * 0.15, b.bottom() - s * 0.15);
    door.lineTo(b.left() + s * 0.5, b.bottom() - s * 0.15);
    p.drawPath(door);
  } else if (name == "payment") {
    p.drawRoundedRect(b.adjusted(s * 0.08, s * 0.2, -s * 0.08, -s * 0.2), 2, 2);
    p.drawLine(QPointF(b.left() + s * 0.08, b.top() + s * 0.38),
               QPointF(b.right() - s * 0.08, b.top() + s * 0.38));
  } else if (name == "phone") {
    p.drawRoundedRect(b.adjusted(s * 0.28, s * 0.08, -s * 0.28, -s * 0.08), 3, 3);
    p.drawPoint(QPointF(b.center().x(), b.bottom() - s * 0.18));
  } else if (name == "update") {
    p.drawLine(QPointF(b.center().x(), b.top() + s * 0.1),
               QPointF(b.center().x(), b.top() + s * 0.65));
    QPainterPath head;
    head.moveTo(b.center().x() - s * 0.22, b.top() + s * 0.45);
    head.lineTo(b.center().x(), b.top() + s * 0.67);
    head.lineTo(b.center().x() + s * 0.22, b.top() + s * 0.45);
    p.drawPath(head);
    p.drawLine(QPointF(b.left() + s * 0.15, b.bottom() - s * 0.12),
               QPointF(b.right() - s * 0.15, b.bottom() - s * 0.12));
  } else if (name == "user_group") {
    p.drawEllipse(b.center(), s * 0.45, s * 0.45);
    p.drawEllipse(QPointF(b.center().x(), b.top() + s * 0.38), s * 0.12, s * 0.12);
    p.drawArc(QRectF(b.center().x() - s * 0.24, b.top() + s * 0.58, s * 0.48, s * 0.4), 0,
              180 * 16);
  } else if (name == "copy") {
    p.drawRoundedRect(QRectF(b.left() + s * 0.3, b.top() + s * 0.1, s * 0.55, s * 0.6), 2, 2);
    p.drawRoundedRect(QRectF(b.left() + s * 0.15, b.top() + s * 0.3, s * 0.55, s * 0.6), 2, 2);
  } else {
    // A provider's picture (or any other raster asset): a tile with the name's initials, in
    // white on a tile darkened where needed so that they read at 4.5:1 (a grey tint did not).
    const auto tile = [](const QColor& colour) {
      // readableOn shifts its first colour, so the tile goes in as the text and white as the
      // ground; the ratio is the same either way. The default green 0x3CA55C has about 3.1:1 with
      // white and is darkened to about 4.6:1.
      return kit::color(kit::readableOn(colour.rgba(), 0xFFFFFFFF));
    };
    QLinearGradient g(b.topLeft(), b.bottomRight());
    g.setColorAt(0, tile(tint ? tint->color() : QColor(0x3C, 0xA5, 0x5C)));
    // darker(130) divides the brightness by 1.3, so a tinted tile also shades towards the lower
    // right.
    g.setColorAt(1, tile(tint ? tint->color().darker(130) : QColor(0x1E, 0x6F, 0xB5)));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(b);
    QFont f = p.font();
    // About a third of the side in whole pixels, never below 6: a side of 40 gives 12.
    f.setPixelSize(std::max(6, int(s * 0.32)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    const QString initials = name.left(3).toUpper();
    p.drawText(b, Qt::AlignCenter, initials);
    painted = PaintedText{b.toAlignedRect(), initials, QColor(Qt::white), f, Qt::AlignCenter};
  }
  p.restore();
  return painted;
}

}  // namespace app
