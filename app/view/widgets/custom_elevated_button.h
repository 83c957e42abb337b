#pragma once

#include <QAbstractButton>
#include <functional>
#include <vector>

#include "app/core/constant/hex_color.h"

namespace app {

class Context;

// A raised surface of exactly 165 by 52 (unscaled), filled with the schema's buttonGradient left
// to right, its shadow in buttonShadowColor, corners rounded 15 r; the text centred in bold at
// size 19 in the theme's text colour. A tap calls onTap.
class CustomElevatedButton : public QAbstractButton {
 public:
  CustomElevatedButton(Context& context, QString text, std::function<void()> onTap,
                       QWidget* parent = nullptr);

  const std::vector<Argb>& gradient() const { return gradient_; }
  Argb shadowColor() const { return shadow_; }
  QSize sizeHint() const override { return {165, 52}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<Argb> gradient_;
  Argb shadow_;
  double radius_;
  double padW_, padH_;
};

}  // namespace app
