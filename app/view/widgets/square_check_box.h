#pragma once

#include <QAbstractButton>

#include "app/core/constant/hex_color.h"

namespace app {

// The square checkbox of the settings rows, the sheets, the DNS screen and the plan table: the
// fill when ticked (transparent otherwise), a border and a tick. A click only emits `clicked`;
// the owner sets the shown value from its own state.
class SquareCheckBox : public QAbstractButton {
  Q_OBJECT

 public:
  struct Look {
    Argb fill = 0xFFFFFFFF;
    Argb border = 0xFFFFFFFF;
    Argb tick = 0xFF000000;
    double borderWidth = 2;
  };
  SquareCheckBox(Look look, QSize box, QWidget* parent = nullptr);

  void setTicked(bool ticked);
  bool ticked() const { return ticked_; }
  void setLook(Look look);
  QSize sizeHint() const override { return box_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void nextCheckState() override {}

 private:
  Look look_;
  QSize box_;
  bool ticked_ = false;
};

}  // namespace app
