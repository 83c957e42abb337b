#pragma once

#include <QWidget>
#include <optional>
#include <utility>

#include "app/core/constant/hex_color.h"

namespace app {

// The gradient pair of the remaining-credit gauge for a share in percent.
std::pair<Argb, Argb> getCreditColor(double percent);

// The fill of a remaining-credit bar W wide for a used share p in percent: full and green for an
// unlimited plan; else W less |p| percent of W (never below 0) in the colours of the remaining
// share. A share that is not a finite number paints as nothing used.
struct CreditBarFill {
  double width = 0;
  std::pair<Argb, Argb> colors;
};
CreditBarFill creditBarFill(double barWidth, double progress, std::optional<bool> unlimited);

// The credit bar: a 7-unit track with the fill at the start side. Takes no input.
class DisabledSlider : public QWidget {
 public:
  explicit DisabledSlider(QWidget* parent = nullptr);
  void setValue(double value, std::optional<bool> unlimited);
  double value() const { return value_; }
  // The fill as painted at the current width.
  CreditBarFill fill() const { return creditBarFill(width(), value_, unlimited_); }
  QSize sizeHint() const override { return {100, 7}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double value_ = 0;
  std::optional<bool> unlimited_;
};

}  // namespace app
