#pragma once

#include <optional>
#include <vector>

#include "app/core/constant/enums.h"
#include "app/core/constant/hex_color.h"
#include "app/view/widgets/app_card_ripple.h"

namespace app {

struct AppButtonArgs {
  QString text;
  double height = 0;
  double width = 0;
  AppButtonType type = AppButtonType::NORMAL;
  std::function<void()> onTap;
  std::optional<Argb> color;
  double fontSize = 16;  // pixels (already scaled)
  std::optional<Argb> textColor;
};

// A box of height by width with corners rounded 10 r and the text centred: filled with `color`,
// or with a left-to-right gradient from buttonGradientBlue1 to itself at 0.6 (NORMAL) or 0.5
// (FORGOT_PASSWORD) opacity. A tap calls onTap.
class AppButton : public AppCardRipple {
 public:
  AppButton(Context& context, AppButtonArgs args, QWidget* parent = nullptr);

  // The fill: one colour, or the gradient's two stops.
  const std::vector<Argb>& fill() const { return fill_; }
  Argb textColor() const { return textColor_; }

 protected:
  void paintSurface(QPainter& painter) override;

 private:
  std::vector<Argb> fill_;
  Argb textColor_;
};

}  // namespace app
