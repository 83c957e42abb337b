#pragma once

#include <QWidget>

namespace app {

class Context;
class AppTextField;
class InverseElevatedButton;

// Route "/CHANGE_PASSWORD_ROUTE": the current password, the new one and its repetition, and
// the change button. The fields write the controller's inputs; the controller does every check.
class ChangePasswordScreen : public QWidget {
 public:
  explicit ChangePasswordScreen(Context& ctx, QWidget* parent = nullptr);

  AppTextField* current() const { return current_; }
  AppTextField* fresh() const { return fresh_; }
  AppTextField* repeat() const { return repeat_; }
  InverseElevatedButton* button() const { return button_; }

 protected:
  // Opens with the current password field holding the keys.
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();

  Context& ctx_;
  AppTextField* current_ = nullptr;
  AppTextField* fresh_ = nullptr;
  AppTextField* repeat_ = nullptr;
  InverseElevatedButton* button_ = nullptr;
};

}  // namespace app
