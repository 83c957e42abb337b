#include "app/logic/cmd/cmd_decision.h"

#include "app/logic/cmd/commands_desktop.h"
#include "app/logic/utils/app_notification_utils.h"

namespace app {

QCoro::Task<> CmdDecision::killXrayDesktop() {
  co_await AppNotificationUtils::initAwesome();
  co_await killXray();
  // The helper's policy routes exist only on other systems: nothing to tear down here.
  co_await CommandsDesktop(ctx_).killing();
}

QCoro::Task<> CmdDecision::killXray() { co_return; }

}  // namespace app
