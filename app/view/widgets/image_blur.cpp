/*
 * Blurs in two passes, along the rows and then along the columns, which matches one square
 * Gaussian kernel, rounding aside, for far fewer steps per pixel.
 */
#include "app/view/widgets/image_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace app {

QImage blurred(const QImage& source, double sigma) {
  if (source.isNull() || sigma <= 0) return source;
  // Averaging premultiplied values keeps the colour of transparent pixels from bleeding into their
  // neighbours.
  QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Three sigmas hold nearly all the weight: sigma 2 gives radius 6 and 13 weights.
  const int radius = static_cast<int>(std::ceil(sigma * 3));
  std::vector<double> kernel(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i)
    sum += kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
  // With a sum of 1 the blur neither brightens nor darkens a flat area.
  for (auto& k : kernel) k /= sum;
  const int w = image.width(), h = image.height();
  auto pass = [&](const QImage& in, bool horizontal) {
    QImage out(in.size(), in.format());
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < w; ++x) {
        double a = 0, r = 0, g = 0, b = 0;
        for (int k = -radius; k <= radius; ++k) {
          const int sx = horizontal ? std::clamp(x + k, 0, w - 1) : x;
          const int sy = horizontal ? y : std::clamp(y + k, 0, h - 1);
          const QRgb c = reinterpret_cast<const QRgb*>(in.constScanLine(sy))[sx];
          const double f = kernel[k + radius];
          a += qAlpha(c) * f;
          r += qRed(c) * f;
          g += qGreen(c) * f;
          b += qBlue(c) * f;
        }
        row[x] = qRgba(int(r + 0.5), int(g + 0.5), int(b + 0.5), int(a + 0.5));
      }
    }
    return out;
  };
  return pass(pass(image, true), false);
}

}  // namespace app
