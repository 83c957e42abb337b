#include "app/logic/cmd/process_runner.h"

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

#include <QProcess>
#include <memory>

namespace app {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kNoTimeout{-1};
constexpr milliseconds kReapTimeout{5000};

}  // namespace

QCoro::Task<ProcessOutcome> QtProcessRunner::run(QString program, QStringList arguments,
                                                 std::optional<milliseconds> timeout) {
  auto process = std::make_unique<QProcess>();
  process->setProgram(program);
  process->setArguments(arguments);
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());

  ProcessOutcome outcome;
  // Waits for the start or its failure: a program that is missing fails at once rather than
  // at the start time-out.
  process->start(QIODevice::ReadOnly);
  while (process->state() == QProcess::Starting) {
    if (!co_await qCoro(process.get(), &QProcess::stateChanged, startTimeout_)) break;
  }
  if (process->state() == QProcess::Starting || process->error() == QProcess::FailedToStart) {
    process->kill();
    co_return outcome;
  }
  outcome.started = true;
  outcome.finished = co_await qCoro(*process).waitForFinished(timeout.value_or(kNoTimeout));
  if (!outcome.finished) {
    process->kill();
    co_await qCoro(*process).waitForFinished(kReapTimeout);
  }
  outcome.exitCode = process->exitCode();
  outcome.standardOutput = process->readAllStandardOutput();
  co_return outcome;
}

}  // namespace app
