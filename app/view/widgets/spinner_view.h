#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace app {

// A turning progress arc of the given side; it turns only while shown.
class SpinnerView : public QWidget {
 public:
  SpinnerView(int side, QColor color, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  QColor color_;
  QVariantAnimation* turn_;
};

}  // namespace app
