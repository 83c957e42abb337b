#pragma once

#include <QTimer>
#include <QWidget>

namespace app {

// The loading indicator of the splash screen: two arcs on one centre turning against each other
// while they grow and shrink, in one colour.
class BallClipRotateMultiple : public QWidget {
 public:
  BallClipRotateMultiple(QColor color, double lineWidth, QWidget* parent = nullptr);

  // 0..1 through one turn; set directly for a still picture.
  void setPhase(double phase);
  double phase() const { return phase_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  QColor color_;
  double lineWidth_;
  double phase_ = 0.15;
  QTimer ticker_;
};

}  // namespace app
