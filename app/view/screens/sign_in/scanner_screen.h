#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace app {

class Context;

// One of the scanner page's round buttons: a 30 r grey disc with a drawn icon.
class ScannerRoundButton : public QAbstractButton {
 public:
  enum class Icon { flashlight, close };
  ScannerRoundButton(Icon icon, int side, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Icon icon_;
};

// Route "/SCANNER_SCREEN_ROUTE": the camera area (this system offers no camera, so it stays
// blank and no code is ever read), the caption, the flashlight and close buttons.
class ScannerScreen : public QWidget {
 public:
  explicit ScannerScreen(Context& ctx, QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Escape closes the screen, as its close button does.
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // The screen holds the focus only to hear Escape: a focus change redraws nothing.
  void focusInEvent(QFocusEvent*) override {}
  void focusOutEvent(QFocusEvent*) override {}

 private:
  void place();

  Context& ctx_;
  QWidget* page_ = nullptr;
  QWidget* camera_ = nullptr;
  QWidget* caption_ = nullptr;
  QWidget* buttons_ = nullptr;
};

}  // namespace app
