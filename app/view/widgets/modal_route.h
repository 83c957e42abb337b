#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/core/constant/hex_color.h"
#include "app/logic/ui/ui_services.h"

namespace app {

struct ModalRouteArgs {
  enum class Placement { centre, bottom };
  QWidget* panel = nullptr;
  Placement placement = Placement::centre;
  // Centred panels: the room kept free on every side.
  int inset = 40;
  // A press on the barrier closes the route.
  bool barrierDismissible = true;
  // Bottom panels: dragging the panel down closes the route.
  bool draggable = false;
  // What lies behind is shown blurred (sigma 1.5).
  bool blur = false;
  Argb barrierColor = 0x8A000000;
  // A question's answer: what Return and Enter do (nothing when empty).
  std::function<void()> onReturn;
};

// A dialog or bottom sheet on the root's route-overlay layer: a barrier over everything below
// and its panel, centred or at the bottom. Made and closed by the OverlayHost.
class ModalRoute : public QWidget {
 public:
  ModalRoute(ModalRouteArgs args, QWidget* layer, std::function<void(ModalRoute*)> onDismiss);

  QWidget* panel() const { return args_.panel; }
  const ModalRouteArgs& args() const { return args_; }
  // Closes this route (and only this one).
  void dismiss();
  bool dismissed() const { return dismissed_; }
  // What lies behind, blurred, painted under the barrier.
  void setBackdrop(QImage image) { backdrop_ = std::move(image); }
  const QImage& backdrop() const { return backdrop_; }
  // Lays the panel out in the current size.
  void placePanel();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  // Escape closes the route: it is going back. Return answers a question (onReturn).
  void keyPressEvent(QKeyEvent*) override;
  void showEvent(QShowEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect panelRest() const;

  ModalRouteArgs args_;
  std::function<void(ModalRoute*)> onDismiss_;
  bool dismissed_ = false;
  QImage backdrop_;
  bool dragging_ = false;
  double dragStartY_ = 0;
  int dragOffset_ = 0;
};

// Closes exactly the route it was made for, whatever lies above it by then; nothing once that
// route has gone.
class ModalHandle : public DialogHandle {
 public:
  explicit ModalHandle(ModalRoute* route) : route_(route) {}
  void close() override {
    if (route_) route_->dismiss();
  }
  ModalRoute* route() const { return route_; }

 private:
  QPointer<ModalRoute> route_;
};

}  // namespace app
