/*
 * Blurs an image with a Gaussian split into two one-dimensional passes, rows first and then
 * columns, with the same kernel. This costs two short sums per pixel instead of one over a whole
 * square.
 */
#include "app/view/screens/home/frosted_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace app {

namespace {

std::vector<double> kernelFor(double sigma) {
  // Weights beyond three sigma are negligible and are left out. A sigma of 2 gives radius 6 and 13
  // weights.
  const int radius = std::max(1, static_cast<int>(std::ceil(sigma * 3)));
  std::vector<double> kernel(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    sum += kernel[i + radius];
  }
  // The weights are scaled to add up to 1, so an area of one colour keeps its brightness.
  for (double& k : kernel) k /= sum;
  return kernel;
}

// One pass along rows (horizontal) or columns.
QImage pass(const QImage& src, const std::vector<double>& kernel, bool horizontal) {
  const int w = src.width(), h = src.height();
  const int radius = static_cast<int>(kernel.size() / 2);
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      double a = 0, r = 0, g = 0, b = 0;
      for (int k = -radius; k <= radius; ++k) {
        const int sx = horizontal ? std::clamp(x + k, 0, w - 1) : x;
        const int sy = horizontal ? y : std::clamp(y + k, 0, h - 1);
        const QRgb px = reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx];
        const double f = kernel[k + radius];
        a += qAlpha(px) * f;
        r += qRed(px) * f;
        g += qGreen(px) * f;
        b += qBlue(px) * f;
      }
      dst[x] = qRgba(static_cast<int>(std::lround(r)), static_cast<int>(std::lround(g)),
                     static_cast<int>(std::lround(b)), static_cast<int>(std::lround(a)));
    }
  }
  return out;
}

}  // namespace

QImage gaussianBlur(const QImage& image, double sigma) {
  // Premultiplied channels can be averaged directly; otherwise the hidden colour of transparent
  // pixels would bleed into their neighbours.
  QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Written as a negation so that a NaN sigma also returns the converted image unblurred.
  if (src.isNull() || !(sigma > 0)) return src;
  const auto kernel = kernelFor(sigma);
  return pass(pass(src, kernel, true), kernel, false);
}

}  // namespace app
