#pragma once

#include <qcoro/qcorotask.h>

namespace app {

class Context;

// The desktop helper commands that run on Windows: ending leftover helper tunnel processes and
// clearing the system proxy. Every program may be missing or fail; failures are ignored.
class CommandsDesktop {
 public:
  explicit CommandsDesktop(Context& ctx) : ctx_(ctx) {}

  // The exit clean-up: killing, then clearProxy.
  QCoro::Task<> killAll();
  // Lists the processes with tasklist and ends every helper one with taskkill, one after the
  // other.
  QCoro::Task<> killing();
  // Runs sysproxy.exe from the program folder with "set" and "1 - - -", for at most the proxy
  // time-out; nothing when the tool is not there.
  QCoro::Task<> clearProxy();

 private:
  Context& ctx_;
};

}  // namespace app
