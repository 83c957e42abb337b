#pragma once

#include <QWidget>

namespace app {

class Context;

// The picture "assets/images/ic_move.svg", 15 r by 15 r, turned by 180 degrees when the
// language is written right to left. An extra turn (a quarter for an open group) turns it
// clockwise, and right to left the other way, so that it points down either way.
class AppArrow : public QWidget {
 public:
  explicit AppArrow(Context& context, QWidget* parent = nullptr);
  int rotation() const { return rotation_; }
  void setTurn(double degrees);
  double turn() const { return turn_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int rotation_;
  double turn_ = 0;
};

}  // namespace app
