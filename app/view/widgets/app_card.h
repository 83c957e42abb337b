#pragma once

#include <QMargins>
#include <QWidget>
#include <optional>

#include "app/core/constant/hex_color.h"

namespace app {

class Context;

struct AppCardArgs {
  QWidget* child = nullptr;
  QMargins padding;
  std::optional<int> height;
  std::optional<int> width;
  std::optional<int> maxHeight;  // none: grows with its child
  std::optional<Argb> color;     // none: the schema's cardColor
};

// A box of that size and colour with corners rounded 10 r around the child.
class AppCard : public QWidget {
 public:
  AppCard(Context& context, AppCardArgs args, QWidget* parent = nullptr);

  Argb fillColor() const { return color_; }
  double cornerRadius() const { return radius_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Argb color_;
  double radius_;
};

}  // namespace app
