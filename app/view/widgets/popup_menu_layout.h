#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace app {

// Where the menu stands relative to its child; only the last three are ever chosen.
enum class MenuPosition { bottomLeft, bottomCenter, bottomRight, topLeft, topCenter, topRight };

// The input of one layout of an open menu, in the coordinates of the menu layout (its left edge
// `horizontalMargin` from the window's left edge, its top the window's top).
struct MenuLayoutInput {
  QSizeF size;           // the layout: the window width less both margins, the window height
  QSizeF anchorSize;     // the child's size
  QPointF anchorOffset;  // the child's top-left corner
  double verticalMargin = 0;
  QSizeF contentSize;        // as laid out within `size`
  QSizeF arrowSize;          // zero when there is no arrow
  bool rightToLeft = false;  // the interface language
  double windowWidth = 0;    // the window's logical width as the scaling knows it
  double scaleWidth = 1;     // one scaled width unit
};

struct MenuLayoutResult {
  MenuPosition position = MenuPosition::topCenter;
  QRectF content;     // also the menu's rectangle
  QPointF arrow;      // the upward arrow, out of sight for a menu above its child
  QPointF downArrow;  // the arrow under the menu, pointing at the child
};

// Places the menu above the child: centred on the child's centre when it fits, else against
// the layout's left or right edge; the arrow overlaps the menu's bottom edge by 0.1.
MenuLayoutResult layoutPopupMenu(const MenuLayoutInput& in);

// The arrow's shape in a box: from the bottom-left corner to the centre to the bottom-right
// corner (a triangle pointing up; turned by 180 degrees it points down).
QPainterPath arrowClipPath(QSizeF box);

}  // namespace app
