#include "app/logic/cmd/process_runner.h"

#include <qcoro/qcoroprocess.h>

#include <QProcess>
#include <memory>

namespace app {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kNoTimeout{-1};
constexpr milliseconds kStartTimeout{10000};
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
  outcome.started = co_await qCoro(*process).start(QIODevice::ReadOnly, kStartTimeout);
  if (!outcome.started) co_return outcome;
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
