/*
 * Chooses where the start-up goes and carries it out. decideStartRoute() and autoDecisionDelay()
 * work from their arguments alone, while runStartDecision() gathers the stored state, asks for the
 * route and then starts the fetch, the navigation or both. Fetches are started and not awaited, so
 * a navigation that follows one does not wait for its data.
 */
#include "app/view/screens/splash/splash_decision.h"

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/util_services.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/cmd/cmd_decision.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/routes/route_names.h"
#include "app/view/shell/system_tray.h"

namespace app {

namespace {

// The stored version is compared for equality, not order: a newer one counts as stale just like an
// older one.
constexpr char kCurrentCacheVersion[] = "2.4.0";

// Both flags are plain bools side by side, so swapped arguments would still compile: navigate
// comes first, then showLoading.
FetchDataArgs fetchArgs(bool navigate, bool showLoading) {
  FetchDataArgs args;
  args.forceFetch = true;
  args.navigate = navigate;
  args.showLoading = showLoading;
  return args;
}

}  // namespace

// The order of the tests matters. Without a session the other two values are ignored, and a stale
// version outweighs a cached dashboard: (true, false, true) gives fetchThenHome.
StartRoute decideStartRoute(bool userLoggedIn, bool cacheVersionCurrent, bool dashboardCached) {
  if (!userLoggedIn) return StartRoute::signIn;
  if (!cacheVersionCurrent) return StartRoute::fetchThenHome;
  return dashboardCached ? StartRoute::homeWithBackgroundFetch : StartRoute::homeWithLoadingFetch;
}

std::chrono::milliseconds autoDecisionDelay(const std::string& appDescription) {
  using namespace std::chrono_literals;
  return appDescription.empty() ? 500ms : 3000ms;
}

void runStartDecision(Context& ctx) {
  startDetached(ctx.get<SystemTray>().initSystemTray());
  startDetached(ctx.get<CmdDecision>().killXrayDesktop());

  auto& store = ctx.get<SharedStore>();
  const StartRoute route =
      decideStartRoute(isUserLogin(ctx), store.getCacheVersion() == kCurrentCacheVersion,
                       ctx.get<AccountController>().loginRp().has_value());
  // The navigator may be absent: the fetches below still start and only the page changes are
  // skipped.
  auto* navigator = ctx.find<Navigator>();
  // Nothing this session changes will reach the disk: the user is told once, at the start.
  if (!ctx.get<LocalStorageProvider>().canSave()) {
    // The message needs both the feedback service and a translate function; if either is missing
    // the start goes on without it.
    if (auto* feedback = ctx.find<Feedback>())
      if (const auto& translate = ctx.get<UtilServices>().translate)
        feedback->showError(translate("settingsCannotBeSaved"));
  }
  switch (route) {
    case StartRoute::signIn:
      if (navigator) navigator->offAllNamed(routes::kSignIn);
      break;
    // No page is opened here: the navigate flag leaves that to the fetch, so the splash stays
    // until then.
    case StartRoute::fetchThenHome:
      startDetached(ctx.get<AccountController>().fetchData(fetchArgs(true, false)));
      break;
    // This fetch has navigate off, since home is opened right here.
    case StartRoute::homeWithBackgroundFetch:
      startDetached(ctx.get<AccountController>().fetchData(fetchArgs(false, false)));
      if (navigator) navigator->offAllNamed(routes::kHome);
      break;
    case StartRoute::homeWithLoadingFetch:
      startDetached(ctx.get<AccountController>().fetchData(fetchArgs(true, true)));
      if (navigator) navigator->offAllNamed(routes::kHome);
      break;
  }
}

}  // namespace app
