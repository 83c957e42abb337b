#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/view/platform/desktop_services.h"

namespace app {

class Context;

// The tray icon and its menu: clear the cache (signing out), show, hide and exit. Lives in the
// Context for the rest of the process; the splash screen builds it at each decision and a
// change of language rebuilds it.
class SystemTray {
 public:
  explicit SystemTray(Context& ctx) : ctx_(ctx) {}

  // The menu keys in their order; an empty key is a separator.
  static const std::vector<std::string>& menuKeys();

  // Builds the menu with the labels of the language now, installs it with the tooltip and the
  // icon; with `recreate` the window is shown and focused afterwards.
  QCoro::Task<> initSystemTray(bool recreate = false);

  // Ties the tray to the root view that holds `screen`: the root hands clicked items to this
  // menu, the window is the one that is hidden and shown, and a change of language rebuilds.
  void attachTo(QWidget* screen);
  // Where each new menu's actions, by item id, are handed (the root view's tray listener).
  using ActionsSink = std::function<void(std::map<std::string, std::function<void()>>)>;
  void setActionsSink(ActionsSink sink);

  // The menu's actions.
  QCoro::Task<> clearCache();
  QCoro::Task<> show();
  QCoro::Task<> hide();
  // Ends the application through AppQuit with code 0.
  QCoro::Task<> exit();

 private:
  std::map<std::string, std::function<void()>> actions() const;

  Context& ctx_;
  std::map<std::string, std::string> keyOfId_;
  unsigned long long nextId_ = 1;
  ActionsSink installActions_;
  bool clearing_ = false;
};

}  // namespace app
