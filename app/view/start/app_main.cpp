#include "app/view/start/app_main.h"

#include <QString>
#include <QtGlobal>
#include <exception>

#include "app/core/context.h"
#include "app/view/platform/desktop_services.h"
#include "app/view/start/crash_reporting.h"

namespace app {

namespace {

// Nothing would show and the process would block every later start: say so.
void failedStart(Context& context, const char* what) {
  qCritical("[orvanta/start] the application could not start: %s", what);
  if (auto* crash = context.find<CrashReporting>())
    crash->captureFatal(std::string("start-up failed: ") + what);
  if (auto* box = context.find<NativeMessageBox>())
    box->showError(QStringLiteral("Orvanta"),
                   QStringLiteral("Orvanta could not start: %1").arg(QString::fromUtf8(what)));
}

}  // namespace

QCoro::Task<std::optional<int>> appMain(Context& context, std::vector<std::string> args,
                                        StartHooks hooks) {
  std::string failure;
  try {
    // Coroutine rule: see the README, "Developers".
    auto start = runBlock(context, std::move(args), std::move(hooks));
    const StartOutcome outcome = co_await std::move(start);
    if (outcome == StartOutcome::otherInstanceRuns) co_return 0;
    co_return std::nullopt;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown error";
  }
  failedStart(context, failure.c_str());
  // The process ends next: its report goes out first.
  if (auto* crash = context.find<CrashReporting>()) crash->waitUntilSent();
  co_return 1;
}

}  // namespace app
