/*
 * Computes where a popup menu and its arrow go from plain numbers, without touching a widget. The
 * child's centre picks the horizontal case, and the vertical positions are then stacked upwards
 * from the child's top.
 */
#include "app/view/widgets/popup_menu_layout.h"

namespace app {

MenuLayoutResult layoutPopupMenu(const MenuLayoutInput& in) {
  MenuLayoutResult out;
  const double cx = in.anchorOffset.x() + in.anchorSize.width() / 2;
  const double top = in.anchorOffset.y();
  const QSizeF c = in.contentSize;
  const QSizeF a = in.arrowSize;
  const double left = cx - c.width() / 2;
  // In a layout 300 wide, a 200 wide menu centred on 60 would start at -40, so it goes to the left
  // edge; centred on 250 it would end at 350, so it starts at 100.
  if (left < 0) {
    out.position = MenuPosition::topLeft;
  } else if (cx + c.width() / 2 > in.size.width()) {
    out.position = MenuPosition::topRight;
  } else {
    out.position = MenuPosition::topCenter;
  }
  const double arrowY = top - in.verticalMargin - a.height();
  // With the child's top at 500, a margin of 10 and an arrow 12 high, the arrow starts at 478,
  // where the menu ends.
  const double contentY = arrowY - c.height();
  double contentX = 0;
  double arrowX = 0;
  switch (out.position) {
    case MenuPosition::topLeft:
      contentX = 0;
      arrowX = cx - a.width() / 2;
      break;
    case MenuPosition::topRight:
      contentX = in.size.width() - c.width();
      arrowX = cx - a.width() / 2;
      break;
    default:
      contentX = left;
      arrowX = in.rightToLeft ? 34 * in.scaleWidth : in.windowWidth - 68 * in.scaleWidth;
      break;
  }
  out.content = QRectF(QPointF(contentX, contentY), c);
  out.arrow = QPointF(-100, 0);
  out.downArrow = QPointF(arrowX, arrowY - 0.1);
  return out;
}

QPainterPath arrowClipPath(QSizeF box) {
  QPainterPath path;
  path.moveTo(0, box.height());
  path.lineTo(box.width() / 2, box.height() / 2);
  path.lineTo(box.width(), box.height());
  path.closeSubpath();
  return path;
}

}  // namespace app
