/*
 * Wraps child widgets into lines. place() does the whole walk, either only measuring the height or
 * also moving the items, so both follow the same line breaks.
 */
#include "app/view/widgets/flow_box.h"

#include <algorithm>

namespace app {

FlowBox::FlowBox(int spacing, QWidget* parent) : QWidget(parent), spacing_(spacing) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void FlowBox::addItem(QWidget* item) {
  item->setParent(this);
  // Giving a widget a new parent hides it, so it has to be shown again.
  item->show();
  items_.append(item);
  place(width(), true);
  updateGeometry();
}

int FlowBox::heightForWidth(int width) const { return place(width, false); }

QSize FlowBox::sizeHint() const {
  int w = 0;
  for (QWidget* item : items_) w += item->sizeHint().width() + spacing_;
  return {w, heightForWidth(std::max(width(), 50))};
}

void FlowBox::resizeEvent(QResizeEvent*) { place(width(), true); }

int FlowBox::place(int width, bool apply) const {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  int x = 0, y = 0, line = 0;
  for (QWidget* item : items_) {
    const QSize size = item->sizeHint();
    // With a width of 100 and a spacing of 4, items 60 and 30 wide end at 94; a third, 20 wide,
    // would end at 118 and wraps. An item wider than the box stays first on its line.
    if (x > 0 && x + size.width() > width) {
      x = 0;
      y += line + spacing_;
      line = 0;
    }
    if (apply) {
      const int left = rtl ? width - x - size.width() : x;
      item->setGeometry(left, y, size.width(), size.height());
    }
    x += size.width() + spacing_;
    line = std::max(line, size.height());
  }
  return items_.isEmpty() ? 0 : y + line;
}

}  // namespace app
