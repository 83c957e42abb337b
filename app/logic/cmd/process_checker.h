#pragma once

#include <QObject>
#include <chrono>
#include <functional>

namespace app {

// Re-arms itself every 10 s for the life of the process and checks nothing; started by the
// splash screen. Lives in the Context.
class ProcessChecker {
 public:
  using CallAfter = std::function<void(std::chrono::milliseconds, std::function<void()>)>;
  static constexpr std::chrono::milliseconds kInterval{10000};

  // Without a scheduler, a Qt timer that ends with this object.
  explicit ProcessChecker(CallAfter callAfter = {});

  void checkProcess();

 private:
  QObject guard_;
  CallAfter callAfter_;
};

}  // namespace app
