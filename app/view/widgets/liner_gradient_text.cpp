/*
 * Draws the text as a filled outline, so the gradient colours just the glyphs, and reads the font
 * and size afresh at each paint. A changed text asks for both a new layout and a repaint.
 */
#include "app/view/widgets/liner_gradient_text.h"

#include <QPainter>
#include <QPainterPath>

#include "app/view/widgets/kit_style.h"

namespace app {

LinerGradientText::LinerGradientText(QString text, QFont font, std::vector<Argb> colors,
                                     QWidget* parent)
    : QWidget(parent), text_(std::move(text)), colors_(std::move(colors)) {
  setObjectName(QStringLiteral("linerGradientText"));
  setFont(font);
}

void LinerGradientText::setText(const QString& text) {
  text_ = text;
  updateGeometry();
  update();
}

QSize LinerGradientText::sizeHint() const {
  // The two extra pixels match the one-pixel margin that painting leaves at either side.
  return {fontMetrics().horizontalAdvance(text_) + 2, fontMetrics().height()};
}

void LinerGradientText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFontMetricsF m(font());
  const double textWidth = m.horizontalAdvance(text_);
  const bool rtl = kit::isRtl(*this);
  const double x = rtl ? width() - textWidth - 1 : 1;
  const double y = (height() - m.height()) / 2 + m.ascent();
  QPainterPath path;
  path.addText(QPointF(x, y), font(), text_);
  const QRectF bounds = path.boundingRect();
  QLinearGradient g(bounds.topLeft(), bounds.topRight());
  // With no colours there are no stops to spread, so white fills in.
  if (colors_.empty()) g.setColorAt(0, Qt::white);
  kit::setEvenStops(g, colors_);
  p.fillPath(path, g);
}

}  // namespace app
