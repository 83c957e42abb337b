/*
 * Looks for the largest of a few sizes at which the text fits, starting from the full one, and
 * shortens the text only when the smallest is still too wide.
 */
#include "app/view/widgets/fitted_text.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace app {

FittedText fitText(const QFont& font, const QString& text, double width, double smallestScale) {
  const double room = std::max(0.0, width);
  QFont shown = font;
  // A font set in points reports a pixel size of -1, so scaling keeps to the font's own unit.
  const bool pixels = font.pixelSize() > 0;
  const double full = pixels ? font.pixelSize() : font.pointSizeF();
  // Steps of 5 %, the last one the smallest size allowed.
  const int steps = static_cast<int>(std::lround((1 - smallestScale) / 0.05));
  // At 0.8 there are 4 steps: a 20-pixel font is tried at 20, 19, 18, 17 and 16.
  for (int step = 0; step <= steps; ++step) {
    const double scale = 1 - 0.05 * step;
    if (pixels)
      shown.setPixelSize(std::max(1, static_cast<int>(std::lround(full * scale))));
    else
      shown.setPointSizeF(full * scale);
    if (QFontMetricsF(shown).horizontalAdvance(text) <= room) return {shown, text};
  }
  return {shown, QFontMetricsF(shown).elidedText(text, Qt::ElideRight, room)};
}

}  // namespace app
