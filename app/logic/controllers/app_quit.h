#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace app {

class Context;

// The one way the application ends, shared by every "exit" the user can choose (the tray menu,
// the retry sheet): the traffic report stops, a running tunnel is stopped and its stop awaited
// for at most `stopBound` (an AmneziaWG tunnel runs as a service of its own and would outlive
// the process), the Xray engine and the helper processes are ended, and only then is the
// process ended with `code` through `endProcess`. Lives in the Context; a quit asked while one
// runs adds nothing.
class AppQuit {
 public:
  using EndProcess = std::function<void(int code)>;

  explicit AppQuit(Context& ctx) : ctx_(ctx) {}

  QCoro::Task<> quit(int code, EndProcess endProcess);
  bool quitting() const { return quitting_; }

  std::chrono::milliseconds stopBound{std::chrono::seconds(5)};

 private:
  Context& ctx_;
  bool quitting_ = false;
};

}  // namespace app
