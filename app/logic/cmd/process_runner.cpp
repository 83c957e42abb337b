/*
 * Runs a program through QProcess as a coroutine: it waits for the start, then for the end under
 * the caller's time-out, and collects exit code and output. The process belongs to the coroutine
 * and goes with it.
 */
#include "app/logic/cmd/process_runner.h"

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

#include <QProcess>
#include <memory>

namespace app {

namespace {

using std::chrono::milliseconds;

// A negative time-out makes the wait unlimited.
constexpr milliseconds kNoTimeout{-1};
constexpr milliseconds kReapTimeout{5000};

}  // namespace

// The arguments are taken by value so that they live on across the suspensions.
QCoro::Task<ProcessOutcome> QtProcessRunner::run(QString program, QStringList arguments,
                                                 std::optional<milliseconds> timeout) {
  auto process = std::make_unique<QProcess>();
  process->setProgram(program);
  process->setArguments(arguments);
  // A program that reads its input meets the end of it at once instead of waiting.
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());

  ProcessOutcome outcome;
  // Waits for the start or its failure: a program that is missing fails at once rather than
  // at the start time-out.
  process->start(QIODevice::ReadOnly);
  while (process->state() == QProcess::Starting) {
    // Coroutine rule: see the README, "Developers".
    auto stateChange = qCoro(process.get(), &QProcess::stateChanged, startTimeout_);
    const auto changed = co_await std::move(stateChange);
    // An empty result means the time-out passed without a state change.
    if (!changed) break;
  }
  // Covers both a start still pending and one that failed; the outcome then keeps its defaults,
  // started false and exit code -1.
  if (process->state() == QProcess::Starting || process->error() == QProcess::FailedToStart) {
    process->kill();
    co_return outcome;
  }
  outcome.started = true;
  auto finishing = qCoro(*process).waitForFinished(timeout.value_or(kNoTimeout));
  outcome.finished = co_await std::move(finishing);
  if (!outcome.finished) {
    process->kill();
    // Gives the killed process time to end before its object is destroyed, but at most five
    // seconds, so that it can't hold up the caller for good.
    auto reaping = qCoro(*process).waitForFinished(kReapTimeout);
    co_await std::move(reaping);
  }
  outcome.exitCode = process->exitCode();
  outcome.standardOutput = process->readAllStandardOutput();
  co_return outcome;
}

}  // namespace app
