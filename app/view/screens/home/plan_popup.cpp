/*
 * Wraps CustomPopupMenu so that callers hold a plain QWidget, which openPlanPopup casts back to
 * reach the menu's controller.
 */
#include "app/view/screens/home/plan_popup.h"

#include "app/view/widgets/custom_popup_menu.h"

namespace app {

QWidget* makePlanPopup(Context& context, QWidget* child, std::function<QWidget*()> menuBuilder,
                       Argb arrowColor, double horizontalMargin, QWidget* parent) {
  return new CustomPopupMenu(context, arrowColor, child, std::move(menuBuilder), horizontalMargin,
                             parent);
}

QWidget* openPlanPopup(QWidget* popup) {
  // A null pointer or a widget of another class ends in nullptr here.
  auto* menu = qobject_cast<CustomPopupMenu*>(popup);
  if (!menu) return nullptr;
  menu->controller().showMenu();
  return menu->menuContent();
}

}  // namespace app
