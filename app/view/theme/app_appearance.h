#pragma once

#include "app/view/theme/app_theme.h"

class QWidget;

namespace app {

class Context;

// Sets up the look of the whole application from the Context: the theme's colours and font
// become the application's palette and font, so that every text without a colour of its own,
// in the root view or in a window of its own, is drawn in the theme's colour; `root` takes
// them too and its direction follows the language. The root view calls it at each rebuild;
// the screen tests call it in place of the root view. Gives the theme it applied.
AppTheme applyAppearance(Context& context, QWidget& root);

}  // namespace app
