/*
 * Builds the tray menu and carries out its entries on the window, the session and the process.
 * Building gives each entry an id and records its key in `keyOfId_`; actions() turns that map into
 * callbacks, which reach the App through the sink set by attachTo. Menu and sink may come in
 * either order, as both initSystemTray and setActionsSink hand over the current callbacks. A
 * language change builds the menu again through the hook left in ShellLanguagePort.
 */
#include "app/view/shell/system_tray.h"

#include <QCoreApplication>
#include <QDir>
#include <memory>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/network/api_session.h"
#include "app/logic/controllers/app_quit.h"
#include "app/logic/controllers/notification_controller.h"
#include "app/logic/controllers/session_controller.h"
#include "app/logic/settings/app_theme.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/app_root.h"
#include "app/view/l10n/translations.h"
#include "app/view/routes/route_names.h"
#include "app/view/shell/settings_shell_ports.h"
#include "app/view/shell/tray_desktop.h"

namespace app {

const std::vector<std::string>& SystemTray::menuKeys() {
  // Listed in menu order; an empty key is a separator.
  static const std::vector<std::string> keys = {"clearCache", "", "show", "", "hide", "", "exit"};
  return keys;
}

QCoro::Task<> SystemTray::initSystemTray(bool recreate) {
  const auto& translations = ctx_.get<Translations>();
  std::vector<TrayMenuItem> menu;
  // Old ids are forgotten while the counter runs on: if one menu takes 1 to 7, the next takes 8 to
  // 14, so a late click on an old entry cannot match a new action.
  keyOfId_.clear();
  for (const auto& key : menuKeys()) {
    TrayMenuItem item;
    item.id = std::to_string(nextId_++);
    item.separator = key.empty();
    if (!item.separator) item.label = translations.qtr(key);
    keyOfId_[item.id] = key;
    menu.push_back(std::move(item));
  }
  // Handed over before the menu is set, so an entry has its callback by the time it can be
  // clicked.
  if (installActions_) installActions_(actions());

  auto* tray = ctx_.find<TrayIcon>();
  if (!tray) co_return;
  const QString icon = QDir(QString::fromStdString(translations.assetsFolder()))
                           .filePath(QStringLiteral("assets/images/app_icon.ico"));
  tray->setIcon(icon, QString::fromStdString(ctx_.get<DashboardValues>().currentAppName));
  tray->setMenu(std::move(menu));
  if (recreate) {
    if (auto* wm = ctx_.find<WindowManager>()) {
      wm->show();
      wm->focus();
    }
  }
}

std::map<std::string, std::function<void()>> SystemTray::actions() const {
  std::map<std::string, std::function<void()>> byId;
  // The entries run non-const coroutines from a const method. The callbacks hold this plain
  // pointer, so the tray has to outlive them.
  SystemTray* self = const_cast<SystemTray*>(this);
  for (const auto& [id, key] : keyOfId_) {
    if (key == "clearCache") byId[id] = [self] { startDetached(self->clearCache()); };
    if (key == "show") byId[id] = [self] { startDetached(self->show()); };
    if (key == "hide") byId[id] = [self] { startDetached(self->hide()); };
    if (key == "exit") byId[id] = [self] { startDetached(self->exit()); };
  }
  return byId;
}

void SystemTray::attachTo(QWidget* screen) {
  App* root = nullptr;
  // Climbs from the screen through its parents to the nearest App; without one, the sink stays as
  // it was.
  for (QWidget* w = screen; w && !root; w = w->parentWidget()) root = dynamic_cast<App*>(w);
  if (root) {
    // The sink can outlive the App, so the pointer is guarded and a late call does nothing.
    QPointer<App> guard(root);
    setActionsSink([guard](std::map<std::string, std::function<void()>> actions) {
      if (guard) guard->state().setTrayMenuActions(std::move(actions));
    });
  }
  // The first screen attached decides the window; later calls keep that TrayDesktop.
  if (!ctx_.find<TrayDesktop>() && screen)
    ctx_.put<TrayDesktop>(std::make_unique<QtTrayDesktop>(screen->window()));
  if (auto* language = dynamic_cast<ShellLanguagePort*>(ctx_.find<LanguageShellPort>())) {
    Context* ctx = &ctx_;
    language->trayRebuild = [ctx] {
      startDetached(ctx->get<SystemTray>().initSystemTray(/*recreate=*/true));
    };
  }
}

void SystemTray::setActionsSink(ActionsSink sink) {
  installActions_ = std::move(sink);
  if (installActions_) installActions_(actions());
}

QCoro::Task<> SystemTray::clearCache() {
  if (clearing_) co_return;
  // A second click is ignored while the question or the sign-out is pending, so each way out below
  // has to clear the flag.
  clearing_ = true;
  const auto& translations = ctx_.get<Translations>();
  // Without a TrayDesktop nobody can be asked, and that counts as a refusal.
  bool confirmed = false;
  if (auto* desktop = ctx_.find<TrayDesktop>()) {
    auto question = desktop->confirm(translations.qtr("clearCacheDes"), translations.qtr("ok"),
                                     translations.qtr("cancel"));
    confirmed = co_await std::move(question);
  }
  if (!confirmed) {
    clearing_ = false;
    co_return;
  }
  // Coroutine rule: see the README, "Developers".
  auto signOut = ctx_.get<SessionController>().clearCacheAndSignOut();
  co_await std::move(signOut);
  clearing_ = false;
}

QCoro::Task<> SystemTray::show() {
  if (auto* wm = ctx_.find<WindowManager>()) {
    if (wm->isMinimized()) wm->restore();
    wm->show();
    wm->focus();
  }
  co_return;
}

QCoro::Task<> SystemTray::hide() {
  if (auto* desktop = ctx_.find<TrayDesktop>()) desktop->hideWindow();
  co_return;
}

QCoro::Task<> SystemTray::exit() {
  // The end of the process is passed on as a callback, so AppQuit decides when it runs; it holds
  // the Context rather than this object.
  Context* ctx = &ctx_;
  // Coroutine rule: see the README, "Developers".
  auto quit = ctx_.get<AppQuit>().quit(0, [ctx](int code) {
    if (auto* desktop = ctx->find<TrayDesktop>()) desktop->exitProcess(code);
  });
  co_await std::move(quit);
}

}  // namespace app
