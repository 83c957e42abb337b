#include "app/view/start/run_block.h"

#include <QtGlobal>

#include "app/core/config/api_environment.h"
#include "app/core/context.h"
#include "app/core/utils/device_name.h"
#include "app/core/utils/languages.h"
#include "app/core/utils/util_services.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/logic/utils/desktop_screen_size.h"
#include "app/view/app_root.h"
#include "app/view/l10n/translations.h"
#include "app/view/platform/desktop_services.h"
#include "app/view/start/app_binding.h"
#include "app/view/start/crash_reporting.h"
#include "app/view/start/start_gates.h"

namespace app {

QCoro::Task<StartOutcome> runBlock(Context& context, std::vector<std::string> args,
                                   StartHooks hooks) {
  auto& env = context.get<ApiEnvironment>();
  auto& values = context.get<StartValues>();
  // The API flavour first: every request address is made from its first built-in host.
  env.currentAppFlavor = Flavor::production;
  // The package version, before any request sends it (the "app-version" header) or a screen
  // shows it.
  env.currentAppVersion = QString::fromStdString(context.get<PackageInfo>().version());
  // The Windows generation, from the device name alone (nothing stored is needed): the settings
  // screen hides its DNS row on Windows older than 10.
  values.isWindowsOlderThan10 = checkWindowsIsOlderThan10(context.get<UtilServices>());
  // The window manager is set up before any other call on the window.
  auto& wm = context.get<WindowManager>();
  wm.ensureInitialized();
  // The window's fixed size, from the desktop's logical height; awaited before the window is
  // shown, so that it never appears at another size.
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<QSizeF> measuring = context.get<DesktopScreenSize>().desktopScreenSize();
  const QSizeF size = co_await std::move(measuring);
  const QSize s = size.toSize();
  // That size as the initial, smallest and largest size, centred and in the taskbar: the
  // window can be minimised but not maximised or resized.
  const WindowOptions options{s, true, s, s, false};
  wm.setMaximizable(false);
  wm.setMinimizable(true);
  // Shown only now that it has its size and place.
  wm.applyOptions(options);
  wm.show();
  wm.focus();
  // The orientation of the shown window's view, which the root view reads for its design size.
  const QSize view = wm.viewSize();
  values.isLandscape = view.width() > view.height();
  // Only one instance runs, and this is checked before the storage opens: a second start hands
  // over its arguments and ends without touching the storage the first one holds. A later
  // instance brings this window to the front.
  // Coroutine rule: see the README, "Developers".
  std::function<void()> raise = [&context] {
    auto& w = context.get<WindowManager>();
    if (w.isMinimized()) w.restore();
    w.show();
    w.focus();
  };
  auto guard = context.get<SingleInstance>().ensureSingleInstance(
      args, QStringLiteral("instance_checker"), std::move(raise));
  const bool first = co_await std::move(guard);
  if (!first) co_return StartOutcome::otherInstanceRuns;
  // The local storage, then the translation tables of the stored language, which can be read
  // only once the storage is open.
  if (hooks.openStorage) {
    hooks.openStorage(context);
  } else {
    // The preferences file, which holds the cached dashboard, is read off this thread.
    // Coroutine rule: see the README, "Developers".
    QCoro::Task<> opening = context.get<LocalStorageProvider>().initInBackground();
    co_await std::move(opening);
  }
  {
    // The start and the fallback language are both the stored locale.
    const std::string locale = lngToLocale(context);
    context.get<Translations>().load(locale, locale);
  }
  // The controllers, registered once the storage they read is open. A failure here does not
  // stop the sequence: the window still starts.
  try {
    if (hooks.initControllers)
      hooks.initControllers(context);
    else
      AppBinding::initControllers(context);
  } catch (...) {
    qWarning("[orvanta/start] the controller registration failed");
  }
  // The application name the dashboard reads use, from the store, before the root view reads
  // its first dashboard.
  auto& store = context.get<SharedStore>();
  auto& dashboardValues = context.get<DashboardValues>();
  dashboardValues.currentAppName =
      appNameAfterGate(store.getAppName(), dashboardValues.currentAppName);
  // Caches stored by another cache version go before the root view can read them; the session
  // and the user's identity stay.
  if (cacheNeedsClearing(store.getCacheVersion())) {
    try {
      store.clearCache(/*withoutIdentities=*/true);
    } catch (...) {
      qWarning("[orvanta/start] clearing the stale caches failed");
    }
  }
  // Crash reporting, then the root view last: it runs on everything set up above, and its
  // failures are reported.
  context.get<CrashReporting>().init(0.1);
  if (hooks.runApp) hooks.runApp(context);
  co_return StartOutcome::rootStarted;
}

}  // namespace app
