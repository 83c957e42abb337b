#pragma once

#include <QWidget>

#include "app/core/constant/hex_color.h"

namespace app {

// A panel of one colour with rounded corners (top left, top right, bottom right, bottom left):
// the surface of dialogs and sheets.
class RoundedPanel : public QWidget {
 public:
  RoundedPanel(Argb color, double topLeft, double topRight, double bottomRight, double bottomLeft,
               QWidget* parent = nullptr)
      : QWidget(parent), color_(color), radii_{topLeft, topRight, bottomRight, bottomLeft} {}
  Argb color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Argb color_;
  double radii_[4];
};

}  // namespace app
