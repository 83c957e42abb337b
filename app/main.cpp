// The application library's entry: the program calls it with the engine and the arguments.
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "app/core/config/api_environment.h"
#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/freed_memory.h"
#include "app/core/utils/util_services.h"
#include "app/logic/tunnel_bridge/channel_messenger.h"
#include "app/logic/utils/desktop_screen_size.h"
#include "app/view/app_root.h"
#include "app/view/diagnostics/ui_dump.h"
#include "app/view/l10n/translations.h"
#include "app/view/platform/desktop_services.h"
#include "app/view/platform/qt_desktop_services.h"
#include "app/view/shell/shell_services.h"
#include "app/view/start/app_main.h"
#include "app/view/start/crash_reporting.h"
#include "app/view/theme/app_fonts.h"
#include "messaging/app_entry.h"

#ifndef ORVANTA_CRASH_DSN
// A build that defines the macro keeps its own value; the default only lets the QStringLiteral
// below compile without one.
#define ORVANTA_CRASH_DSN ""
#endif

namespace app {

namespace {

// The application of one process: its Context and its root view, kept by the engine's view.
class AppProcess : public QObject {
 public:
  // As a child of the engine's view the process is deleted with it, so the entry function need not
  // keep the pointer. The engine is held by reference and has to outlive this object.
  explicit AppProcess(messaging::EngineHost& engine) : QObject(engine.view()), engine_(engine) {}
  ~AppProcess() override {
    delete root_.data();  // the root view reads the Context until it goes
    context_.reset();
  }

  void prepare() {
    Context& c = *context_;
    // The reporter first: every later failure of the start-up reaches it.
    auto& crash = c.get<CrashReporting>();
    crash.setDsn(CrashDsn::parse(QStringLiteral(ORVANTA_CRASH_DSN)));
    c.get<ChannelMessenger>().messenger = &engine_.messenger();
    auto& translations = c.get<Translations>();
    translations.setAssetsFolder(engine_.assetsFolder());
    installShellServices(c);
    installQtDesktopServices(c, engine_.view());
    auto& util = c.get<UtilServices>();
    // The captured references point into the same Context that holds the UtilServices storing
    // these functions.
    util.translate = [&translations](std::string_view key) { return translations.tr(key); };
    util.translatePlural = [&translations](std::string_view key, std::int64_t count,
                                           const std::vector<std::string>& args) {
      return translations.plural(key, count, args);
    };
    // The launcher is looked up at each call rather than captured, so the one the Context holds at
    // that moment opens the link.
    util.openUrl = [&c](const QUrl& url) { return c.get<UrlLauncher>().open(url); };
    c.get<DesktopScreenSize>().desktopHeight = primaryScreenLogicalHeight;
    // The demo and the tests point the configuration host at a loopback backend.
    if (const char* host = std::getenv("ORVANTA_CONFIG_HOST"); host && *host)
      c.get<ApiEnvironment>().configHost = QString::fromUtf8(host);
    crash.setRelease(c.get<PackageInfo>().version());
    c.put<CrashReporterUser>(std::make_unique<CrashReporterUserOf>(c));
    installFontSubstitutions();
  }

  QCoro::Task<> main(std::vector<std::string> args) {
    // The view, and this object with it, can go while the start sequence is suspended; the guard
    // is tested before the exit below.
    QPointer<AppProcess> self(this);
    StartHooks hooks;
    hooks.runApp = [this](Context& c) { runApp(c); };
    auto sequence = appMain(*context_, std::move(args), std::move(hooks));
    const std::optional<int> code = co_await std::move(sequence);
    // Tests whether a code is present, not its value: a code of 0 still ends the event loop, while
    // no code leaves the application running.
    if (code && self) QCoreApplication::exit(*code);
  }

 private:
  void runApp(Context& c) {
    QWidget* view = engine_.view();
    // A widget takes only one layout, so one the view already has is reused.
    if (!view->layout()) {
      auto* layout = new QVBoxLayout(view);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    root_ = new App(c, view);
    view->layout()->addWidget(root_);
    root_->show();
    // The root view is passed as the dump's parent, so the dump goes with it, before the
    // destructor resets the Context that the dump reads.
    UiDump::installFromEnvironment(c, root_);
  }

  messaging::EngineHost& engine_;
  std::unique_ptr<Context> context_ = std::make_unique<Context>();
  // The engine's view is also the parent of the root view and may delete it first; the pointer is
  // then null and the destructor's delete does nothing.
  QPointer<App> root_;
};

}  // namespace

}  // namespace app

// Returns 1 when there is no engine or view, or when preparing throws a standard exception. A 0
// means only that the start has been scheduled.
extern "C" Q_DECL_EXPORT int orvanta_app_entry(messaging::EngineHost* engine) {
  if (!engine || !engine->view()) return 1;
  app::returnLargeBlocksWhenFreed();
  auto* process = new app::AppProcess(*engine);
  try {
    process->prepare();
  } catch (const std::exception& e) {
    qCritical("[orvanta/start] the application could not be prepared: %s", e.what());
    // Deleted here because it would otherwise stay, half prepared, as a child of the view.
    delete process;
    return 1;
  }
  std::vector<std::string> args = engine->entrypointArguments();
  // Started inside the event loop.
  QTimer::singleShot(0, process, [process, args] { app::startDetached(process->main(args)); });
  // The start sequence has not run yet. The process is the timer's context object, so a process
  // deleted before the event loop gets there is never started.
  return 0;
}
