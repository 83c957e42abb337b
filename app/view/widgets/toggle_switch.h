#pragma once

#include <QAbstractButton>

#include "app/core/constant/hex_color.h"

namespace app {

// An on/off switch: a rounded track with a round thumb at its end when on. A click flips it and
// emits `toggled` with the new value; the owner stores it and sets it back on its next refresh.
class ToggleSwitch : public QAbstractButton {
 public:
  ToggleSwitch(Argb activeColor, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {46, 28}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Argb activeColor_;
};

}  // namespace app
