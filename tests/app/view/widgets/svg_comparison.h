#pragma once

#include <QImage>
#include <QSizeF>

#include "app/view/widgets/svg_picture.h"

namespace app::test {

// How both builds draw a picture for the comparison of their pictures: fitted into 48 by 48 at
// the device pixel ratios below.
inline constexpr qreal kComparedRatios[] = {1.0, 2.0};

inline QImage drawnForComparison(const SvgPicture& picture, qreal ratio) {
  return picture.image(QSizeF(48, 48), ratio);
}

}  // namespace app::test
