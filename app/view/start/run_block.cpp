#include "app/view/start/run_block.h"

#include <QtGlobal>

#include "app/core/config/api_environment.h"
#include "app/core/context.h"
#include "app/core/utils/common_util.h"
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
  // 1. The API flavour: the first built-in host.
  env.currentAppFlavor = Flavor::production;
  // 2. Nothing to initialise: the channels work before the first view.
  // 3. The package version.
  env.currentAppVersion = QString::fromStdString(context.get<PackageInfo>().version());
  // 4.
  values.isWindowsOlderThan10 = checkWindowsIsOlderThan10(context.get<UtilServices>());
  // 5.
  auto& wm = context.get<WindowManager>();
  wm.ensureInitialized();
  // 6. The fixed window size from the desktop's logical height.
  const QSizeF size = co_await context.get<DesktopScreenSize>().desktopScreenSize();
  const QSize s = size.toSize();
  // 7.
  const WindowOptions options{s, true, s, s, false};
  wm.setMaximizable(false);
  wm.setMinimizable(true);
  // 8. Ready to show: the window is not shown before it has its size and place.
  wm.applyOptions(options);
  wm.show();
  wm.focus();
  // 9. Localisation: its tables are read once the stored language can be (step 11).
  // 10.
  const QSize view = wm.viewSize();
  values.isLandscape = view.width() > view.height();
  // 16, before the storage of step 11: a second start hands over its arguments and ends
  // without touching the storage the first one holds. A later instance brings this window to
  // the front.
  // GCC 12 may destroy a temporary of a co_await expression twice: the listener and the
  // task are named before the await.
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
  // 11.
  if (hooks.openStorage) hooks.openStorage(context);
  else context.get<LocalStorageProvider>().init();
  {
    // The start and the fallback language are both the stored locale.
    const std::string locale = lngToLocale(context);
    context.get<Translations>().load(locale, locale);
  }
  // 12. Started: its failure does not stop the sequence.
  try {
    if (hooks.initControllers) hooks.initControllers(context);
    else AppBinding::initControllers(context);
  } catch (...) {
    qWarning("[orvanta/start] the controller registration failed");
  }
  // 13.
  auto& store = context.get<SharedStore>();
  auto& dashboardValues = context.get<DashboardValues>();
  dashboardValues.currentAppName =
      appNameAfterGate(store.getAppName(), dashboardValues.currentAppName);
  // 14. Stale caches go; the session and the user's identity stay.
  if (cacheNeedsClearing(store.getCacheVersion())) {
    try {
      store.clearCache(/*withoutIdentities=*/true);
    } catch (...) {
      qWarning("[orvanta/start] clearing the stale caches failed");
    }
  }
  // 15.
  values.isWindowsOlderThan10 = checkWindowsIsOlderThan10(context.get<UtilServices>());
  // 17.
  context.get<CrashReporting>().init(0.1);
  if (hooks.runApp) hooks.runApp(context);
  co_return StartOutcome::rootStarted;
}

}  // namespace app
