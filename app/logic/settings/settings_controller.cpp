/*
 * Carries out the user's settings: each change goes to SharedStore and, where it matters, on to
 * the shell, the connection or the Windows hotspot program. Listeners learn of new values through
 * changed(). The hotspot fields are filled by loadShareVpnIp(), which runs detached at start and
 * after each toggle. Coroutines that touch members after a wait hold a QPointer to the controller
 * and stop once it is gone.
 */
#include "app/logic/settings/settings_controller.h"

#include <QPointer>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/util_services.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/settings/app_theme.h"
#include "app/logic/tunnel_bridge/conf.h"
#include "app/logic/tunnel_bridge/notification_labels.h"
#include "app/logic/ui/ui_services.h"

namespace app {

void SettingsController::onInit() {
  if (isShareVpnEnabled()) startDetached(loadShareVpnIp());
}

QCoro::Task<> SettingsController::updateLanguage(std::string code) {
  QPointer<SettingsController> self(this);
  // Stored before the first wait, so the choice is kept even if the controller goes away while the
  // shell is switching.
  ctx_.get<SharedStore>().setLanguage(code);
  if (auto* shell = ctx_.find<LanguageShellPort>()) {
    auto locale = shell->setLocale(code);
    co_await std::move(locale);
    // Checked after each wait, as the controller may have been destroyed meanwhile.
    if (!self) co_return;
    auto navigation = shell->setNavigationLocale(code);
    co_await std::move(navigation);
    if (!self) co_return;
    shell->toggleFonts(code);
    shell->rebuildTray();
  }
  notifyListeners();
}

void SettingsController::changeAppTheme(const std::optional<AppColors>& colors) {
  app::changeAppTheme(ctx_, colors);
}

void SettingsController::storeAdapterMode(InterfaceAdapterMode mode) {
  ctx_.get<SharedStore>().setInterfaceAdapter(mode);
  notifyListeners();
}

void SettingsController::updateInterfaceAdapterMode(InterfaceAdapterMode mode) {
  auto& main = ctx_.get<ConnectionController>();
  // In these two states there is no tunnel to interrupt, so the mode is stored without asking.
  if (main.vpnStatus() == ReqStatus::FAILED || main.vpnStatus() == ReqStatus::INITIAL) {
    storeAdapterMode(mode);
    return;
  }
  auto* dialogs = ctx_.find<Dialogs>();
  // With no way to ask, the mode stays as it was.
  if (!dialogs) return;
  const auto& services = ctx_.get<UtilServices>();
  QPointer<SettingsController> self(this);
  dialogs->showConfirmationDialog(
      translateWithArgument(services, "changeVpnMessage",
                            services.translate("adapterInterfaceTitle")),
      services.translate("disconnect"),
      [self, mode, &main](DialogHandle& dialog) {
        // The callback runs whenever the user answers, so the controller is checked again. The
        // connection controller is captured by plain reference and has to outlive the dialog.
        if (!self) return;
        // The tunnel may have dropped while the dialog was open: never a connect from here.
        main.disconnectIfStillActive();
        self->storeAdapterMode(mode);
        dialog.close();
      },
      15);
}

void SettingsController::selectDns(std::size_t index) {
  const std::string text = std::to_string(index);
  // Written to both places: ProcessValues serves the current run and SharedStore the later ones.
  ctx_.get<ProcessValues>().setSelectedDns(text);
  ctx_.get<SharedStore>().setSelectedDns(text);
  notifyListeners();
}

void SettingsController::configureHotspot(const std::string& name, const std::string& passphrase) {
  try {
    conf::setHotspotConfig(ctx_, name, passphrase);
  } catch (const std::exception&) {
    // No messenger: nothing to tell the Windows program.
  }
}

bool SettingsController::isShareVpnEnabled() const {
  return ctx_.get<SharedStore>().getShareVPN() == "1";
}

void SettingsController::toggleShareVpn() {
  const bool enable = !isShareVpnEnabled();
  // Stored before the load starts, because loadShareVpnIp() reads the flag back to choose between
  // clearing the status and asking for it.
  ctx_.get<SharedStore>().setShareVpnKey(enable ? "1" : "0");
  startDetached(loadShareVpnIp());
  try {
    conf::setHotspotEnabled(ctx_, enable);
  } catch (const std::exception&) {
    // No messenger yet: nothing to tell the Windows program.
  }
}

QCoro::Task<> SettingsController::loadShareVpnIp() {
  const auto& services = ctx_.get<UtilServices>();
  if (!isShareVpnEnabled()) {
    shareVpnStatusText.reset();
    shareVpnStatus = ReqStatus::INITIAL;
    notifyListeners();
    co_return;
  }
  // Sharing needs a running tunnel. This case is shown as INITIAL with a hint to connect, not as a
  // failure.
  if (ctx_.get<ConnectionController>().vpnStatus() != ReqStatus::SUCCESS) {
    shareVpnStatusText = services.translate("NoConnectionFoundPleaseConnect");
    shareVpnStatus = ReqStatus::INITIAL;
    notifyListeners();
    co_return;
  }
  QPointer<SettingsController> self(this);
  std::optional<conf::HotspotStatus> answer;
  // An exception leaves the answer empty, so it ends in the same FAILED branch as a query that
  // gave nothing.
  try {
    auto query = conf::getHotspotStatus(ctx_);
    answer = co_await std::move(query);
  } catch (const std::exception&) {
  }
  if (!self) co_return;
  if (!answer) {
    shareVpnStatusText.reset();
    shareVpnStatus = ReqStatus::FAILED;
    notifyListeners();
    co_return;
  }
  hotspotSsid = answer->name;
  hotspotPassword = answer->passphrase;
  // 2 means active and 3 failed; any other status, such as 1, is shown as starting.
  shareVpnStatusText = services.translate(answer->status == 2   ? "hotspotShareActiveTxt"
                                          : answer->status == 3 ? "hotspotShareFailedTxt"
                                                                : "hotspotShareStartingTxt");
  // SUCCESS says that the query was answered; a hotspot that reported failure also gets here and
  // differs only in its text.
  shareVpnStatus = ReqStatus::SUCCESS;
  notifyListeners();
}

}  // namespace app
