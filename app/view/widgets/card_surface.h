#pragma once

#include <QWidget>
#include <functional>

namespace app {

class Context;

// The surface of home's cards and of their tiles: corners rounded 10 r, filled with the schema's
// card colour when `filled`. Given a tap, it lights while pressed and taps when the press ends
// inside it; without one, presses go on to the parent.
class CardSurface : public QWidget {
 public:
  CardSurface(Context& context, bool filled, QWidget* parent = nullptr);
  void tap() {
    if (onTap_) onTap_();
  }

 protected:
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Context& surfaceContext_;
  bool filled_;
  std::function<void()> onTap_;
  bool pressed_ = false;
};

}  // namespace app
