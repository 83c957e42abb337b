#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace app {

struct ProcessOutcome {
  bool started = false;   // false: the program is missing or could not be started
  bool finished = false;  // false: it was still running at the time-out and has been killed
  int exitCode = -1;
  QByteArray standardOutput;
};

// Runs a program by its full path with an argument list and waits, without blocking the
// application thread, until it ends.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // No time-out waits for as long as it runs; at the time-out the program is killed.
  virtual QCoro::Task<ProcessOutcome> run(QString program, QStringList arguments,
                                          std::optional<std::chrono::milliseconds> timeout) = 0;
};

// Runs the program with QProcess: no shell, no console input, its error output dropped.
class QtProcessRunner final : public ProcessRunner {
 public:
  // A program that has neither started nor failed by `startTimeout` is killed as not started.
  explicit QtProcessRunner(std::chrono::milliseconds startTimeout = std::chrono::seconds(10))
      : startTimeout_(startTimeout) {}

  QCoro::Task<ProcessOutcome> run(QString program, QStringList arguments,
                                  std::optional<std::chrono::milliseconds> timeout) override;

 private:
  std::chrono::milliseconds startTimeout_;
};

}  // namespace app
