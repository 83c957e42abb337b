#include "app/logic/cmd/cmd_decision.h"

#include "app/logic/cmd/commands_desktop.h"
#include "app/logic/utils/app_notification_utils.h"

namespace app {

QCoro::Task<> CmdDecision::killXrayDesktop() {
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<> initialising = AppNotificationUtils::initAwesome();
  co_await std::move(initialising);
  QCoro::Task<> killingXray = killXray();
  co_await std::move(killingXray);
  // The helper's policy routes exist only on other systems: nothing to tear down here.
  CommandsDesktop commands(ctx_);
  QCoro::Task<> killingHelper = commands.killing();
  co_await std::move(killingHelper);
}

QCoro::Task<> CmdDecision::killXray() { co_return; }

}  // namespace app
