/*
 * Ends the process in steps that are awaited in turn, so the caller's `endProcess` callback runs
 * last.
 */
#include "app/logic/controllers/app_quit.h"

#include "app/core/context.h"
#include "app/logic/cmd/cmd_decision.h"
#include "app/logic/cmd/commands_desktop.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/traffic/traffic_sender.h"

namespace app {

QCoro::Task<> AppQuit::quit(int code, EndProcess endProcess) {
  if (quitting_) co_return;
  // Set before the first suspension and not cleared here, so a second call during a wait returns
  // without running its own `endProcess`.
  quitting_ = true;
  ctx_.get<TrafficSender>().stop();
  auto stopped = ctx_.get<ConnectionController>().stopTunnelAndWait(stopBound);
  co_await std::move(stopped);
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<> killingXray = ctx_.get<CmdDecision>().killXray();
  co_await std::move(killingXray);
  QCoro::Task<> killingAll = ctx_.get<CommandsDesktop>().killAll();
  co_await std::move(killingAll);
  if (endProcess) endProcess(code);
}

}  // namespace app
