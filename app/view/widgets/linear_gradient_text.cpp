#include "app/view/widgets/linear_gradient_text.h"

#include <QPainter>
#include <QPainterPath>

#include "app/view/diagnostics/painted_texts.h"
#include "app/view/widgets/kit_style.h"

namespace app {

LinearGradientText::LinearGradientText(QString text, QFont font, std::vector<Argb> colors,
                                       QWidget* parent)
    : QWidget(parent), text_(std::move(text)), colors_(std::move(colors)) {
  setObjectName(QStringLiteral("linearGradientText"));
  setFont(font);
}

void LinearGradientText::setText(const QString& text) {
  text_ = text;
  updateGeometry();
  update();
}

QSize LinearGradientText::sizeHint() const {
  return {fontMetrics().horizontalAdvance(text_) + 2, fontMetrics().height()};
}

QSize LinearGradientText::minimumSizeHint() const {
  // A layout may give less than the whole text: the text then fits itself to its place.
  return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2, fontMetrics().height()};
}

FittedText LinearGradientText::fitted() const { return fitText(font(), text_, width() - 2); }

void LinearGradientText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto [shownFont, shownText] = fitted();
  const QFontMetricsF m(shownFont);
  const double textWidth = m.horizontalAdvance(shownText);
  const bool rtl = kit::isRtl(*this);
  const double x = rtl ? width() - textWidth - 1 : 1;
  const double y = (height() - m.height()) / 2 + m.ascent();
  QPainterPath path;
  path.addText(QPointF(x, y), shownFont, shownText);
  const QRectF bounds = path.boundingRect();
  QLinearGradient g(bounds.topLeft(), bounds.topRight());
  if (colors_.empty()) g.setColorAt(0, Qt::white);
  kit::setEvenStops(g, colors_);
  p.fillPath(path, g);
  // As wide as the text advances, as tall as its strokes; a path's text takes its direction from
  // its own letters.
  noteDrawnText(
      *this,
      {shownText, QRectF(x, bounds.top(), textWidth, bounds.height()).toAlignedRect(), shownFont,
       showsName(*this)
           ? leftToRight(standingLetters(shownText, shownFont, Qt::LayoutDirectionAuto, x))
           : QString()});
}

}  // namespace app
