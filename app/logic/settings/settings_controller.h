#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <optional>
#include <string>

#include "app/core/constant/enums.h"
#include "app/core/constant/interface_adapter_mode.h"
#include "app/data/models/app_colors.h"

namespace app {

class Context;

// The shell's side of a language change: the localisation's and the navigation's locale, the
// fonts and the tray menu. Held by the Context; tests record the calls.
class LanguageShellPort {
 public:
  virtual ~LanguageShellPort() = default;
  virtual QCoro::Task<> setLocale(std::string code) = 0;
  virtual QCoro::Task<> setNavigationLocale(std::string code) = 0;
  virtual void toggleFonts(const std::string& code) = 0;
  virtual void rebuildTray() = 0;
};

// Language, theme, the interface adapter mode and sharing the tunnel through the Windows
// Mobile Hotspot. One per process, in the Context.
class SettingsController : public QObject {
  Q_OBJECT

 public:
  explicit SettingsController(Context& ctx) : ctx_(ctx) {}

  std::optional<std::string> shareVpnStatusText;
  ReqStatus shareVpnStatus = ReqStatus::INITIAL;
  std::string hotspotSsid;
  std::string hotspotPassword;

  void onInit();
  QCoro::Task<> updateLanguage(std::string code);
  void changeAppTheme(const std::optional<AppColors>& colors);
  // Asks for confirmation while a tunnel runs; confirming disconnects it first.
  void updateInterfaceAdapterMode(InterfaceAdapterMode mode);
  // The DNS preset at `index` of the list, for this run and stored; the next connect uses it.
  void selectDns(std::size_t index);
  bool isShareVpnEnabled() const;
  // Hands the hotspot's network name and passphrase (already checked) to the Windows program.
  void configureHotspot(const std::string& name, const std::string& passphrase);
  void toggleShareVpn();
  QCoro::Task<> loadShareVpnIp();

  void notifyListeners() { emit changed(); }

 signals:
  void changed();

 private:
  void storeAdapterMode(InterfaceAdapterMode mode);
  Context& ctx_;
};

}  // namespace app
