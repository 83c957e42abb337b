#pragma once

#include <optional>

#include "app/data/models/app_colors.h"

namespace app {

class Context;

// The shell's side of a theme change: builds the theme from the stored colours with the current
// font and rebuilds the whole user interface. Held by the Context; tests record the calls.
class ThemeShellPort {
 public:
  virtual ~ThemeShellPort() = default;
  virtual void applyTheme(const AppColors& colors) = 0;
};

// Stores the colour set and hands it to the shell; nothing for no colours. A failure on the
// way leaves the previous theme.
void changeAppTheme(Context& ctx, const std::optional<AppColors>& colors);

// The colour set restored at sign-out.
AppColors defaultAppColors();

}  // namespace app
