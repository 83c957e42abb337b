#pragma once

#include <QImage>

namespace app {

// A Gaussian blur of the image (sigma in pixels, the same in both directions); edge pixels are
// repeated beyond the border. Returns an ARGB32 premultiplied image of the same size.
QImage gaussianBlur(const QImage& image, double sigma);

}  // namespace app
