#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <cstdint>
#include <optional>

#include "app/core/time/scheduler.h"
#include "app/data/network/repository/app_repository.h"

namespace app {

class Context;

// Counts the running tunnel's traffic for the home screen's chart and totals: polls the tunnel's
// cumulative byte counters once a second while connected, keeps the totals in the settings store
// and reports used traffic to the backend. Lives in the Context; announces a change of its four
// observables with `changed`.
class TrafficSender : public QObject {
  Q_OBJECT

 public:
  explicit TrafficSender(Context& ctx);
  ~TrafficSender() override;

  AppRepository repository;
  double upBytes = 0;
  double downBytes = 0;
  std::optional<ScheduledCall> reportTimer;
  int sampleCount = 0;
  std::int64_t lastRxBytes = 0;
  std::int64_t lastTxBytes = 0;
  // Observables of the traffic views.
  double uploadTotal = 0;
  double downloadTotal = 0;
  std::int64_t uploadSpeed = 0;
  std::int64_t downloadSpeed = 0;
  std::optional<ScheduledCall> speedTimer;

  // Counting from zero: one sample at once, then one every second.
  void startSpeedMonitor();
  // Stops the poll and zeroes the observables; the totals and the last counters stay.
  void stopSpeedMonitor();
  // Stores the totals and stops both timers (quitting from the tray).
  void stop();
  // Reports the totals; on success zeroes them (and the stored ones), not the observables.
  QCoro::Task<> send();
  // The periodic report loop, only when the last Xray connect asked for traffic reports.
  void start();
  // The totals and the two total observables from the stored values.
  void restoreTotals();
  QCoro::Task<> _sendTrafficToServer();

  // One sample of the tunnel's counters ("getTunTraffic").
  QCoro::Task<> sample();

 signals:
  void changed();

 private:
  void applySample(std::int64_t rx, std::int64_t tx);
  void storeTotals();

  Context& ctx_;
  // Bumped by every start and stop of the poll; an answer of an older poll is dropped.
  std::uint64_t pollGeneration_ = 0;
};

}  // namespace app
