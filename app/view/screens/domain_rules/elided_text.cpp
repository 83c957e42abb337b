/*
 * Draws a label's text on a single line, shortened to the width at hand when it is painted, so
 * text() keeps the full string.
 */
#include "app/view/screens/domain_rules/elided_text.h"

#include <QPainter>

namespace app {

ElidedText::ElidedText(Context& context, AppTextArgs args, QWidget* parent)
    : AppText(context, std::move(args), parent) {
  setWordWrap(false);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// Zero width lets a layout squeeze the label below its full text.
QSize ElidedText::minimumSizeHint() const { return {0, AppText::minimumSizeHint().height()}; }

QString ElidedText::shownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(font());
  p.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, shownText());
}

}  // namespace app
