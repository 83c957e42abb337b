#pragma once

#include <QWidget>
#include <functional>

#include "app/core/constant/hex_color.h"

namespace app {

class Context;

// The plan panel's popup, behind one seam: `child` opens, on a tap, the view that `menuBuilder`
// makes, standing above the child with an arrow pointing down at it.
QWidget* makePlanPopup(Context& context, QWidget* child, std::function<QWidget*()> menuBuilder,
                       Argb arrowColor, double horizontalMargin, QWidget* parent);
// Opens the popup made by makePlanPopup (as a tap on its child does); returns the open menu.
QWidget* openPlanPopup(QWidget* popup);

}  // namespace app
