#include "app/logic/utils/desktop_screen_size.h"

namespace app {

namespace {

const QSizeF kFallbackSize(360, 690);

}  // namespace

QSizeF DesktopScreenSize::windowSizeFor(std::optional<double> desktopHeight) {
  if (!desktopHeight) return kFallbackSize;
  const double h = *desktopHeight;
  if (h - 95 >= 690) return QSizeF(400, 760);
  // A screen of 60 or less would give a window without height.
  if (!(h - 60 >= 1)) return kFallbackSize;
  return QSizeF(400, h - 60);
}

QCoro::Task<QSizeF> DesktopScreenSize::desktopScreenSize() {
  std::optional<double> height;
  try {
    if (desktopHeight) height = desktopHeight();
  } catch (...) {
    height.reset();
  }
  co_return windowSizeFor(height);
}

}  // namespace app
