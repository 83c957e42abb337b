#pragma once

#include <QRectF>

class QPainter;

namespace app {

// What a network picture that failed shows in `box`: a faint disc holding a small framed
// picture; nothing turns, nothing reads as loading.
void paintFailedPicture(QPainter& painter, const QRectF& box, int naturalSize);

}  // namespace app
