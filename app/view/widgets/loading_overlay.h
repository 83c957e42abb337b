#pragma once

#include <QWidget>

class QVariantAnimation;

namespace app {

class Context;

// The one loading overlay of the root: a double-bounce indicator in a light box over a black
// mask, brought in and out with a scale animation. Shown or not; while shown it takes every
// mouse and key input meant for what lies under it (the OverlayHost enforces that).
class LoadingOverlay : public QWidget {
 public:
  LoadingOverlay(Context& context, QWidget* parent);

  // Does nothing while shown.
  void showLoading();
  // Hides it when shown; one call hides it whatever number of showLoading came before.
  void dismissLoading();
  bool isShown() const { return shown_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  Context& context_;
  bool shown_ = false;
  double scale_ = 0;
  double bounce_ = 0;
  QVariantAnimation* scaleAnimation_;
  QVariantAnimation* bounceAnimation_;
};

}  // namespace app
