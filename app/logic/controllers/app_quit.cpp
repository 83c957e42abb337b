#include "app/logic/controllers/app_quit.h"

#include "app/core/context.h"
#include "app/logic/cmd/cmd_decision.h"
#include "app/logic/cmd/commands_desktop.h"
#include "app/logic/controllers/main_controller.h"
#include "app/logic/traffic/traffic_sender.h"

namespace app {

QCoro::Task<> AppQuit::quit(int code, EndProcess endProcess) {
  if (quitting_) co_return;
  quitting_ = true;
  ctx_.get<TrafficSender>().stop();
  auto stopped = ctx_.get<MainController>().stopTunnelAndWait(stopBound);
  co_await std::move(stopped);
  co_await ctx_.get<CmdDecision>().killXray();
  co_await ctx_.get<CommandsDesktop>().killAll();
  if (endProcess) endProcess(code);
}

}  // namespace app
