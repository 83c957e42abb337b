#pragma once

#include <QWidget>

class QVariantAnimation;

namespace app {

class Context;

// The one loading overlay of the root: a double-bounce indicator in a light box over a black
// mask, brought in and out with a scale animation. Shown or not; while shown it takes every
// mouse and key input meant for what lies under it (the OverlayHost enforces that).
// Once grown, the bouncing circles are an opaque child of their own, repainted alone at
// kBounceFramesPerSecond: nothing under the overlay is painted again while it bounces.
class LoadingOverlay : public QWidget {
 public:
  LoadingOverlay(Context& context, QWidget* parent);

  // Does nothing while shown.
  void showLoading();
  // Hides it when shown; one call hides it whatever number of showLoading came before.
  void dismissLoading();
  bool isShown() const { return shown_; }

  static constexpr int kBounceFramesPerSecond = 30;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  // Tab does not move the focus out from under it.
  bool focusNextPrevChild(bool) override { return true; }

 private:
  friend class BounceIndicator;
  double indicatorSide() const;
  // The circles at the bounce's phase, centred on `center`.
  void paintCircles(QPainter& p, QPointF center) const;
  void placeIndicator();

  Context& context_;
  bool shown_ = false;
  double scale_ = 0;
  double bounce_ = 0;
  int bounceFrame_ = -1;
  QVariantAnimation* scaleAnimation_;
  QVariantAnimation* bounceAnimation_;
  QWidget* indicator_;
};

}  // namespace app
