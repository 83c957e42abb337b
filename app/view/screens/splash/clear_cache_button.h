#pragma once

#include <QAbstractButton>

namespace app {

// The round floating button of the splash screen with a cleaning (broom) icon.
class ClearCacheButton : public QAbstractButton {
 public:
  ClearCacheButton(QColor fill, QColor icon, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor fill_;
  QColor icon_;
};

}  // namespace app
