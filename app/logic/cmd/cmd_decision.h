#pragma once

#include <qcoro/qcorotask.h>

namespace app {

class Context;

// The start and exit steps of the desktop helper clean-up.
class CmdDecision {
 public:
  explicit CmdDecision(Context& ctx) : ctx_(ctx) {}

  // At start (not awaited by the splash screen): the notification set-up hook, killXray, then
  // the helper processes ended.
  QCoro::Task<> killXrayDesktop();
  // Stops an in-process Xray engine when one runs. Windows connects through the Windows program
  // and never creates one, so there is nothing to stop.
  QCoro::Task<> killXray();

 private:
  Context& ctx_;
};

}  // namespace app
