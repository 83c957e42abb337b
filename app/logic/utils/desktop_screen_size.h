#pragma once

#include <qcoro/qcorotask.h>

#include <QSizeF>
#include <functional>
#include <optional>

namespace app {

// The size of the application's fixed-size window, from the height of the desktop. Lives in the
// Context; the window's owner sets `desktopHeight` to the screen's logical height.
class DesktopScreenSize {
 public:
  // The desktop's height; none (or a throw) when it cannot be read.
  std::function<std::optional<double>()> desktopHeight;

  QCoro::Task<QSizeF> desktopScreenSize();

  // 400 wide, 760 high when the desktop leaves 95 to spare, else 60 less than the desktop;
  // 360 x 690 when the height is unknown or would be below 1.
  static QSizeF windowSizeFor(std::optional<double> desktopHeight);
};

}  // namespace app
