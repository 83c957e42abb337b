#pragma once

#include <QAbstractButton>
#include <functional>
#include <optional>

#include "app/core/constant/hex_color.h"

namespace app {

class Context;

struct InverseElevatedButtonArgs {
  QString text;
  std::function<void()> onPressed;
  bool enabled = true;
  std::optional<Argb> color;
  std::optional<double> height;  // none: 48 w
  std::optional<double> width;   // none: as wide as allowed
};

// A raised button whose `enabled` changes only its look (foregroundColor or `color` when
// enabled, secondaryColor when not): a press calls onPressed in both states.
class InverseElevatedButton : public QAbstractButton {
 public:
  InverseElevatedButton(Context& context, InverseElevatedButtonArgs args,
                        QWidget* parent = nullptr);

  // Changes the look only.
  void setEnabledLook(bool enabled);
  bool enabledLook() const { return enabled_; }
  Argb background() const { return enabled_ ? enabledColor_ : disabledColor_; }
  Argb textColor() const { return textColor_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  // Return and Enter press the focused button as Space does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool enabled_;
  Argb enabledColor_;
  Argb disabledColor_;
  Argb textColor_;
  int height_;
};

}  // namespace app
