#pragma once

#include <QWidget>
#include <vector>

#include "app/core/constant/hex_color.h"
#include "app/view/widgets/fitted_text.h"

namespace app {

// The text painted through a left-to-right linear gradient of `colors` laid over the text's
// bounds; only the text's pixels show, in the widget's reading direction.
class LinearGradientText : public QWidget {
 public:
  LinearGradientText(QString text, QFont font, std::vector<Argb> colors, QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return text_; }
  const std::vector<Argb>& colors() const { return colors_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // What is painted in the current width.
  FittedText fitted() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  std::vector<Argb> colors_;
};

}  // namespace app
