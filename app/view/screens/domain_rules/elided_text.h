#pragma once

#include "app/view/widgets/app_text.h"

namespace app {

// An AppText on one line, cut with an ellipsis at its end when it does not fit.
class ElidedText : public AppText {
 public:
  ElidedText(Context& context, AppTextArgs args, QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;
  // The text as painted in the current width.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace app
