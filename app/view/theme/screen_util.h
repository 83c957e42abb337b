#pragma once

#include <QSizeF>

namespace app {

// The scaled design units: sizes in design units scaled to the window against the design size
// (w by width, h by height, r and sp by the smaller factor and the width factor). Lives in the
// Context; the root view sets both sizes.
class ScreenUtil {
 public:
  void setDesignSize(QSizeF size) { design_ = size; }
  void setWindowSize(QSizeF size) { window_ = size; }
  QSizeF designSize() const { return design_; }

  double scaleWidth() const { return design_.width() > 0 ? window_.width() / design_.width() : 1; }
  double scaleHeight() const {
    return design_.height() > 0 ? window_.height() / design_.height() : 1;
  }
  double w(double v) const { return v * scaleWidth(); }
  double h(double v) const { return v * scaleHeight(); }
  double r(double v) const { return v * std::min(scaleWidth(), scaleHeight()); }
  // Text scales with the width factor.
  double sp(double v) const { return v * scaleWidth(); }

  // 420 x 720 for a first view wider than tall, else 360 x 690.
  static QSizeF designSizeFor(bool isLandscape) {
    return isLandscape ? QSizeF(420, 720) : QSizeF(360, 690);
  }

 private:
  QSizeF design_{360, 690};
  QSizeF window_{360, 690};
};

}  // namespace app
