/*
 * Applies a colour set in two steps, storing it and then passing it to the shell, and supplies the
 * default set. If storing throws, the shell is never called.
 */
#include "app/logic/settings/app_theme.h"

#include <exception>

#include "app/core/context.h"
#include "app/data/storage/shared_store_models.h"

namespace app {

void changeAppTheme(Context& ctx, const std::optional<AppColors>& colors) {
  if (!colors) return;
  try {
    setAppColors(ctx, *colors);
    // Without a registered shell the colours are only stored.
    if (auto* shell = ctx.find<ThemeShellPort>()) shell->applyTheme(*colors);
  } catch (const std::exception&) {
    // The previous theme stays.
  }
}

AppColors defaultAppColors() {
  AppColors colors;
  colors.backgroundGradient = std::vector<Argb>{0xFF23225E, 0xFF3D2096, 0xFF530D95};
  colors.button = 0xFFFFFFFF;
  colors.exitButton = 0xFFF44336;
  colors.homeHelpButtonColor = 0xFFFFC42D;
  colors.homeCircleProgressIndicator = 0xFFC78BFF;
  return colors;
}

}  // namespace app
