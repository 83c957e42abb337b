#include "app/view/widgets/elided_label.h"

#include <QEvent>
#include <algorithm>

namespace app {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setWordWrap(false);
  setFullText(text);
}

void ElidedLabel::setFullText(const QString& text) {
  full_ = text;
  elide();
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedLabel::elide() {
  // Before the first layout the whole text stands, so that size hints see all of it.
  setText(testAttribute(Qt::WA_Resized)
              ? fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, width()))
              : full_);
}

void ElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) elide();
}

}  // namespace app
