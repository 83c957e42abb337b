#pragma once

#include <QWidget>

namespace app {

class Context;
class AppCardRipple;

// Route "/SIGN_IN_ROUTE_QR": how to sign in with a QR code; the picture opens the scanner and
// the card goes back to the password sign-in.
class QrcodeScreen : public QWidget {
 public:
  explicit QrcodeScreen(Context& ctx, QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Context& ctx_;
  QWidget* picture_ = nullptr;
  AppCardRipple* passwordCard_ = nullptr;
};

}  // namespace app
