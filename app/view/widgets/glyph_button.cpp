/*
 * Shows a small drawn icon as a button of fixed size. paintEvent() centres the icon's square in
 * the button and leaves the drawing to paintGlyph(), which needs only a painter and a square and
 * so also works outside a button.
 */
#include "app/view/widgets/glyph_button.h"

#include <QPainter>
#include <QPainterPath>

namespace app {

GlyphButton::GlyphButton(Glyph glyph, Argb color, int iconSize, int padding, QWidget* parent)
    : QAbstractButton(parent),
      glyph_(glyph),
      color_(color),
      iconSize_(iconSize),
      padding_(padding) {
  setCursor(Qt::PointingHandCursor);
  // sizeHint() reads the icon size and the padding, so this has to follow their initialisation.
  setFixedSize(sizeHint());
}

QSize GlyphButton::sizeHint() const { return {iconSize_ + 2 * padding_, iconSize_ + 2 * padding_}; }

void GlyphButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (isDown()) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QRectF(rect()));
  }
  const QRectF square((width() - iconSize_) / 2.0, (height() - iconSize_) / 2.0, iconSize_,
                      iconSize_);
  paintGlyph(p, glyph_, square, QColor::fromRgba(color_));
}

void paintGlyph(QPainter& p, Glyph glyph, const QRectF& s, const QColor& color) {
  p.save();
  // Only the width sets the scale, so the rectangle should be square. At 48 wide a unit is 2 and
  // the pen is 4 thick.
  const double u = s.width() / 24.0;  // drawn on a 24-unit grid
  auto at = [&](double x, double y) { return QPointF(s.left() + x * u, s.top() + y * u); };
  QPen pen(color, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case Glyph::plus:
      p.drawLine(at(12, 5), at(12, 19));
      p.drawLine(at(5, 12), at(19, 12));
      break;
    case Glyph::more:
    case Glyph::moreHorizontal: {
      // Dots are filled without an outline, which would make them larger; their centres lie at 6,
      // 12 and 18 along one axis.
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      for (int i = 0; i < 3; ++i) {
        const double c = 6 + 6 * i;
        const QPointF centre = glyph == Glyph::more ? at(12, c) : at(c, 12);
        p.drawEllipse(centre, 2 * u, 2 * u);
      }
      break;
    }
    case Glyph::remove: {
      p.drawLine(at(5, 7), at(19, 7));
      p.drawLine(at(10, 4), at(14, 4));
      // The path stays open at the top, where the lid line at height 7 closes it.
      QPainterPath bin;
      bin.moveTo(at(7, 7));
      bin.lineTo(at(8, 20));
      bin.lineTo(at(16, 20));
      bin.lineTo(at(17, 7));
      p.drawPath(bin);
      p.drawLine(at(10.5, 10), at(10.5, 17));
      p.drawLine(at(13.5, 10), at(13.5, 17));
      break;
    }
    case Glyph::copy:
      p.drawRoundedRect(QRectF(at(8, 8), at(19, 20)), 1.5 * u, 1.5 * u);
      // Only the left and top edges of the rear sheet are drawn, as the front one covers the rest.
      p.drawPolyline(QPolygonF({at(5, 16), at(5, 4), at(15, 4)}));
      break;
    case Glyph::globe:
      p.drawEllipse(QRectF(at(3, 3), at(21, 21)));
      p.drawEllipse(QRectF(at(8, 3), at(16, 21)));
      p.drawLine(at(3, 12), at(21, 12));
      break;
    case Glyph::arrowDown:
      p.drawPolyline(QPolygonF({at(7, 10), at(12, 15), at(17, 10)}));
      break;
  }
  // Gives the caller back its own pen and brush.
  p.restore();
}

}  // namespace app
