#include "app/logic/cmd/commands_desktop.h"

#include <QFileInfo>
#include <vector>

#include "app/core/context.h"
#include "app/logic/cmd/desktop_command_services.h"
#include "app/logic/cmd/helper_processes.h"

namespace app {

QCoro::Task<> CommandsDesktop::killAll() {
  // No in-process engine runs on Windows, and the helper's routes exist only on other
  // systems: what is left is the helper itself and the proxy setting.
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<> killingHelper = killing();
  co_await std::move(killingHelper);
  QCoro::Task<> clearing = clearProxy();
  co_await std::move(clearing);
}

QCoro::Task<> CommandsDesktop::killing() {
  auto& services = ctx_.get<DesktopCommandServices>();
  const auto tasklist = services.resolver.systemProgram(QString::fromLatin1("tasklist"));
  const auto taskkill = services.resolver.systemProgram(QString::fromLatin1("taskkill"));
  if (!tasklist || !taskkill) co_return;
  // Coroutine rule: see the README, "Developers".
  auto listingRun = services.runner->run(*tasklist, QStringList(), std::nullopt);
  const ProcessOutcome listing = co_await std::move(listingRun);
  if (!listing.started) co_return;
  std::vector<QStringList> kills;
  for (const QString& id : helperProcessIds(QString::fromLocal8Bit(listing.standardOutput)))
    kills.push_back({QString::fromLatin1("/PID"), id, QString::fromLatin1("/F")});
  // Each kill stands alone: one that cannot start leaves the others to run.
  for (QStringList& arguments : kills) {
    auto kill = services.runner->run(*taskkill, std::move(arguments), std::nullopt);
    co_await std::move(kill);
  }
}

QCoro::Task<> CommandsDesktop::clearProxy() {
  auto& services = ctx_.get<DesktopCommandServices>();
  const auto sysproxy = services.resolver.bundledProgram(QString::fromLatin1("sysproxy.exe"));
  // The tool is not shipped with this program; without it there is no proxy to clear.
  if (!sysproxy || !QFileInfo(*sysproxy).isFile()) co_return;
  QStringList arguments{QString::fromLatin1("set"), QString::fromLatin1("1 - - -")};
  // Coroutine rule: see the README, "Developers".
  auto setting = services.runner->run(*sysproxy, std::move(arguments), services.proxyTimeout);
  co_await std::move(setting);
}

}  // namespace app
