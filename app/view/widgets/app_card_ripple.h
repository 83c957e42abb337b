#pragma once

#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace app {

class Context;

struct AppCardRippleArgs {
  QWidget* child = nullptr;
  std::function<void()> onTap;
  std::optional<double> topLeftRadius, topRightRadius, bottomLeftRadius, bottomRightRadius;
};

// The child on a transparent surface with an ink ripple clipped to its corners (each 10 r
// unless given); a tap calls onTap.
class AppCardRipple : public QWidget {
 public:
  AppCardRipple(Context& context, AppCardRippleArgs args, QWidget* parent = nullptr);
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  // Lets a subclass paint its box under the ripple.
  virtual void paintSurface(QPainter&) {}
  double radius(int corner) const { return radii_[corner]; }

 private:
  std::function<void()> onTap_;
  double radii_[4];  // top left, top right, bottom right, bottom left
  QPointF origin_;
  double progress_ = 0;
  bool pressed_ = false;
  QVariantAnimation* ripple_;
};

}  // namespace app
