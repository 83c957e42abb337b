#pragma once

#include <QWidget>

namespace app {

class Context;
class AppTextField;
class InverseElevatedButton;
class AppCardRipple;

// Route "/SIGN_IN_ROUTE": user name and password, the sign-in button, and the card to the QR
// page. The fields write the controller's inputs; the controller does every check.
class SignInScreen : public QWidget {
 public:
  explicit SignInScreen(Context& ctx, QWidget* parent = nullptr);

  AppTextField* username() const { return username_; }
  AppTextField* password() const { return password_; }
  InverseElevatedButton* button() const { return button_; }
  AppCardRipple* qrCard() const { return qrCard_; }

 protected:
  // Opens with the user name field holding the keys.
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();

  Context& ctx_;
  AppTextField* username_ = nullptr;
  AppTextField* password_ = nullptr;
  InverseElevatedButton* button_ = nullptr;
  AppCardRipple* qrCard_ = nullptr;
};

}  // namespace app
