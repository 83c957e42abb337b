/*
 * Fills the widget's rectangle through one antialiased rounded path and leaves the corners outside
 * it unpainted.
 */
#include "app/view/widgets/rounded_panel.h"

#include <QPainter>

#include "app/view/widgets/kit_style.h"

namespace app {

void RoundedPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(kit::roundedRect(QRectF(rect()), radii_[0], radii_[1], radii_[2], radii_[3]),
             kit::color(color_));
}

}  // namespace app
