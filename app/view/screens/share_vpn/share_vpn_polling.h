#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <functional>
#include <memory>

#include "app/core/time/scheduler.h"
#include "app/logic/controllers/app_lifecycle.h"

namespace app {

// The share screen's 2 s status poll: runs only while the screen is shown and the application
// is resumed, and skips a tick while the previous query is still on its way, so queries never
// pile up behind a slow Windows program.
class ShareVpnPolling : public QObject {
  Q_OBJECT

 public:
  using Query = std::function<QCoro::Task<>()>;
  static constexpr std::chrono::milliseconds kInterval{2000};

  ShareVpnPolling(Scheduler& scheduler, AppLifecycle& lifecycle, Query query);
  ~ShareVpnPolling() override;

  // The screen came up: follow the lifecycle and start the timer.
  void start();
  // The screen went away: stop the timer and stop following the lifecycle.
  void stop();

  bool isResumed() const { return isResumed_; }
  bool isRunning() const { return pollTimer_.active(); }
  bool queryInFlight() const { return *inFlight_; }

 private:
  void startPeriodicLogic();
  void stopPeriodicLogic();
  void tick();
  void onLifecycle(AppLifecycleState state);

  Scheduler& scheduler_;
  AppLifecycle& lifecycle_;
  Query query_;
  bool isResumed_ = true;
  bool shown_ = false;
  ScheduledCall pollTimer_;
  std::shared_ptr<bool> inFlight_ = std::make_shared<bool>(false);
  QMetaObject::Connection lifecycleConnection_;
};

}  // namespace app
