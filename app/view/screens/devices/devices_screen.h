#pragma once

#include <QWidget>

class QMenu;

namespace app {

class Context;
class ListDevicesWidget;

// The account's signed-in devices, with "logoutToOtherDevices" when there is more than one.
class DevicesScreen : public QWidget {
 public:
  explicit DevicesScreen(Context& context, QWidget* parent = nullptr);
  void refresh();
  ListDevicesWidget* list() const { return list_; }
  QWidget* logoutOthersButton() const { return logoutOthers_; }

 private:
  void confirmLogoutOthers();
  Context& context_;
  ListDevicesWidget* list_ = nullptr;
  QWidget* logoutOthers_ = nullptr;
};

// The device limit reached at sign-in: the limit, the other devices with "exit", the menu to
// sign out here or end the other sessions, and continue, which works once the list fits.
class RestrictActiveDevicesScreen : public QWidget {
 public:
  explicit RestrictActiveDevicesScreen(Context& context, QWidget* parent = nullptr);
  void refresh();
  ListDevicesWidget* list() const { return list_; }
  // The menu at the window's top-left corner; returned for the caller to act on.
  QMenu* openMenu();
  QWidget* continueButton() const { return continue_; }
  QWidget* fadedContinueButton() const { return continueFaded_; }
  QWidget* listBox() const { return listBox_; }

 protected:
  // The list's box follows the window's height.
  void resizeEvent(QResizeEvent* event) override;

 private:
  Context& context_;
  ListDevicesWidget* list_ = nullptr;
  QWidget* limitText_ = nullptr;
  QWidget* listBox_ = nullptr;
  QWidget* continue_ = nullptr;
  QWidget* continueFaded_ = nullptr;
  QMenu* menu_ = nullptr;
};

}  // namespace app
