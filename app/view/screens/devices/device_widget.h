#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "app/core/constant/hex_color.h"
#include "app/data/models/user.h"
#include "app/logic/controllers/account_controller.h"

namespace app {

class Context;

// The device icon asset for a device name and OS text.
std::string getOSImage(const std::optional<std::string>& name,
                       const std::optional<std::string>& os);

// The subtitle of a device row: "devicesCurrentLabel" for this device, else the sign-in date
// (today when the record has none).
QString deviceSubtitle(Context& context, const Device& device);

// One device: its OS picture, name and subtitle, and "exit" for every device but this one.
// On the device-limit screen the card is transparent and has no inset.
class DeviceWidget : public QWidget {
  Q_OBJECT

 public:
  DeviceWidget(Context& context, Device device, bool isRestrictMode, QWidget* parent = nullptr);
  const Device& device() const { return device_; }

 private:
  Argb readableExitColor() const;
  void confirmExit();
  Context& context_;
  Device device_;
  bool isRestrictMode_;
};

// The devices of AccountController.overflowDevices(), one row each in list order, or
// "noDeviceIsConnected" when there are none. Refreshes whenever the account announces.
class ListDevicesWidget : public QWidget {
  Q_OBJECT

 public:
  ListDevicesWidget(Context& context, bool isRestrictMode, QWidget* parent = nullptr);
  void refresh();

 private:
  Context& context_;
  bool isRestrictMode_;
  QWidget* scroll_ = nullptr;
  QWidget* rows_ = nullptr;
  QWidget* empty_ = nullptr;
  std::vector<Device> shown_;
  bool built_ = false;
};

}  // namespace app
