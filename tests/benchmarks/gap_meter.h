#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <string>

namespace bench {

// What the scheduler counts for the calling thread (Linux): time on a CPU and time runnable
// but waiting for one, in ns. Both zero where it cannot be read.
struct ThreadTimes {
  qint64 running = 0;
  qint64 waiting = 0;
};
inline ThreadTimes threadTimes() {
  ThreadTimes times;
  if (FILE* file = std::fopen("/proc/thread-self/schedstat", "r")) {
    long long running = 0, waiting = 0;
    if (std::fscanf(file, "%lld %lld", &running, &waiting) == 2) times = {running, waiting};
    std::fclose(file);
  }
  return times;
}

// The machine's load average over 1, 5 and 15 minutes, as the kernel prints it.
inline std::string loadAverage() {
  QFile file("/proc/loadavg");
  if (!file.open(QIODevice::ReadOnly)) return "unknown";
  return file.readLine().split(' ').mid(0, 3).join(' ').toStdString();
}

// The largest interval between the ticks of a timer on this thread (a call that holds the
// thread from start() on counts in the first), and how it was spent: the thread's own work
// (running) or waiting for a CPU that other threads held (a loaded machine); the rest it slept.
class GapMeter {
 public:
  struct Gap {
    double ms = 0;
    double runningMs = 0;
    double waitingMs = 0;
    double sleptMs() const { return ms - runningMs - waitingMs; }
  };
  explicit GapMeter(int intervalMs) {
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
  }
  void start() {
    clock_.start();
    last_ = 0;
    largest_ = 0;
    gap_ = {};
    lastTimes_ = threadTimes();
    timer_.start();
  }
  double stopMs() { return stop().ms; }
  // The interval up to now counts too.
  Gap stop() {
    tick();
    timer_.stop();
    return gap_;
  }

 private:
  void tick() {
    const qint64 now = clock_.nsecsElapsed();
    const ThreadTimes times = threadTimes();
    if (now - last_ > largest_) {
      largest_ = now - last_;
      gap_ = {static_cast<double>(largest_) / 1e6,
              static_cast<double>(times.running - lastTimes_.running) / 1e6,
              static_cast<double>(times.waiting - lastTimes_.waiting) / 1e6};
    }
    last_ = now;
    lastTimes_ = times;
  }

  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 largest_ = 0;
  ThreadTimes lastTimes_;
  Gap gap_;
};

}  // namespace bench
