#pragma once

#include <QWidget>

namespace app {

class Context;

// The picture "assets/images/ic_move.svg", 15 r by 15 r, turned by 180 degrees when the
// language is written right to left.
class AppArrow : public QWidget {
 public:
  explicit AppArrow(Context& context, QWidget* parent = nullptr);
  int rotation() const { return rotation_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int rotation_;
};

}  // namespace app
