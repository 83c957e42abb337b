#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QLineEdit;

namespace app {

class AppText;
class Context;
class ModalRoute;
class ShareVpnPolling;
class ToggleSwitch;

// Sharing the tunnel through the Windows Mobile Hotspot: the switch, the hotspot's status with
// its name and password, and the edit dialog. Polls the status every 2 s while it is open and
// the application is in the foreground; refreshes whenever the settings controller announces.
class ShareVpnScreen : public QWidget {
 public:
  explicit ShareVpnScreen(Context& context, QWidget* parent = nullptr);
  ~ShareVpnScreen() override;

  void refresh();
  ShareVpnPolling& polling() { return *polling_; }
  // The edit dialog on the root's overlay; null when the screen is not under a root.
  ModalRoute* showEditHotspotDialog();

 private:
  QWidget* credentialRow(const char* labelKey, const char* objectName, AppText*& value);

  Context& context_;
  std::unique_ptr<ShareVpnPolling> polling_;
  ToggleSwitch* switch_ = nullptr;
  AppText* statusLine_ = nullptr;
  QWidget* credentials_ = nullptr;
  AppText* ssid_ = nullptr;
  AppText* password_ = nullptr;
};

// The edit dialog's panel: name and password inputs, "cancel" and "submit".
class HotspotEditPanel : public QWidget {
 public:
  HotspotEditPanel(Context& context, std::function<void()> close, QWidget* parent = nullptr);
  QLineEdit* passwordInput() const { return password_; }
  // The submit rule: sends valid input and closes, else shows the rule's toast.
  void submit();

 protected:
  // Return anywhere in the dialog submits, as the submit button does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Context& context_;
  std::function<void()> close_;
  QLineEdit* name_ = nullptr;
  QLineEdit* password_ = nullptr;
};

}  // namespace app
