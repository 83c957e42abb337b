#pragma once

#include <QWidget>
#include <functional>

#include "app/core/constant/hex_color.h"

class QLabel;

namespace app {

class Context;

// The rounded plate of the fast-connect buttons: 55 h high with corners of 15 r, a colour, and
// a touch layer that darkens it by 10 % black while pressed and calls its tap on release.
class FastConnectPlate : public QWidget {
  Q_OBJECT
 public:
  FastConnectPlate(Context& context, QWidget* parent = nullptr);

  void setColor(Argb color);
  Argb color() const { return color_; }
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
  bool isPressed() const { return pressed_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Context& context_;
  Argb color_ = 0xFF9F9F9F;
  bool pressed_ = false;
  std::function<void()> onTap_;
};

}  // namespace app
