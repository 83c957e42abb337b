/*
 * Keeps a timer chain going in which every run only schedules the next.
 */
#include "app/logic/cmd/process_checker.h"

#include <QTimer>

namespace app {

ProcessChecker::ProcessChecker(CallAfter callAfter) : callAfter_(std::move(callAfter)) {
  if (!callAfter_) {
    callAfter_ = [this](std::chrono::milliseconds delay, std::function<void()> task) {
      // guard_ is the timer's context object: once destroyed with this checker, a pending task no
      // longer runs on it.
      QTimer::singleShot(delay, &guard_, std::move(task));
    };
  }
}

void ProcessChecker::checkProcess() {
  // Each outside call starts another chain, so call it once.
  callAfter_(kInterval, [this] { checkProcess(); });
}

}  // namespace app
