#pragma once

#include <QImage>

namespace app {

// A Gaussian blur of the image with the given sigma (in pixels, both directions); edge pixels
// repeat beyond the border. The result is ARGB32 premultiplied.
QImage blurred(const QImage& image, double sigma);

}  // namespace app
